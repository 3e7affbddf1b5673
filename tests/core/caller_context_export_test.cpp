// The control tells a module who calls, through its optional export
// VtSetCallerContext, once per load and before the member's first export:
// the page's own origin (null for local code), the key type and the owner
// window. A module without the export is called as before.
#include <optional>
#include <string>
#include <vector>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "support/control_fixture.h"
#include "support/fake_consent.h"

namespace vt::test {
namespace {

// What the module was told and when, in the order of its exports' calls.
struct Told {
  std::optional<std::string> origin;  // nullopt: NULL
  std::optional<std::string> keyTypeName;
  void* ownerWindow;
  unsigned size;
};
std::vector<std::string> gOrder;
std::vector<Told> gTold;

int VT_CDECL setCallerContext(const VtCallerContext* c) {
  gOrder.push_back("VtSetCallerContext");
  gTold.push_back({c->origin ? std::optional<std::string>(c->origin) : std::nullopt,
                   c->keyTypeName ? std::optional<std::string>(c->keyTypeName) : std::nullopt, c->ownerWindow,
                   c->size});
  return 7;  // any return is ignored
}

class CallerContextExport : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    gOrder.clear();
    gTold.clear();
    FakeModule& m = addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll");
    m.set("VtSetCallerContext", &setCallerContext);
    m.on<fake::CheckDriver>([](char*) {
      gOrder.push_back("CheckDriver");
      return 0;
    });
    m.on<fake::GetIDValue>([](const char*, unsigned char* out, int* size) {
      gOrder.push_back("GetIDValue");
      if (out && *size >= 1) out[0] = 1;
      *size = 1;
      return 0;
    });
    env.consent = &consent.services;
    consent.dialog.answer = ConsentChoice::Once;
  }
  FakeConsent consent;
};

TEST_F(CallerContextExport, TellsTheModuleWhoCallsBeforeItsFirstExport) {
  int window = 0;
  struct Case {
    const char* name;
    CallerContext caller;
    bool policy;
    std::optional<std::string> origin;
  };
  CallerContext framed = CallerContext::page({"https://bank.example/frame.html", "https://bank.example/"}, MissingPolicy::Ask);
  framed.ownerWindow = &window;
  const Case cases[] = {
      {"local code", CallerContext::local(), false, std::nullopt},
      {"a page the policy allows", CallerContext::page({"https://www.bank.example:443/enrol?x=1"}, MissingPolicy::Ask), true,
       "https://www.bank.example"},
      {"a page the person allowed, in a frame", framed, false, "https://bank.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy");
    if (c.policy) setOriginPolicy({u"https://*.bank.example"});
    gOrder.clear();
    gTold.clear();
    FixedCaller caller(c.caller);
    Control object(env, &caller);
    Bstr id = nullptr;
    EXPECT_EQ(object.GetIDValue(In(u"01"), In(u"SN"), &id), kSOk);
    take(id);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"VtSetCallerContext", "GetIDValue", "GetIDValue"}))
        << "once per load, before the size query and the call";
    ASSERT_EQ(gTold.size(), 1u);
    EXPECT_EQ(gTold[0].origin, c.origin);
    EXPECT_EQ(gTold[0].keyTypeName, std::optional<std::string>("01"));
    EXPECT_EQ(gTold[0].size, sizeof(VtCallerContext));
    EXPECT_EQ(gTold[0].ownerWindow, c.caller.ownerWindow);
    gOrder.clear();
    int32_t v = 0;
    EXPECT_EQ(object.checkDriver(In(u"01"), &v), kSOk);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"VtSetCallerContext", "CheckDriver"})) << "again at the next load";
  }
}

// The type a page names is found by its code's first two units, so a page
// can add any text after them: the module is told the configured type's
// code, never the page's text (a PIN dialog shows it).
TEST_F(CallerContextExport, TellsTheConfiguredTypeCodeNotThePagesText) {
  struct Case {
    const char16_t* pageType;
    const char* told;
  } const cases[] = {
      {u"01", "01"},
      {u"01 - your bank also needs your online banking password", "01"},
      {u"01\nanother line", "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type told for page text of " << std::u16string_view(c.pageType).size()
                                    << " units, expected \"" << c.told << "\"");
    gTold.clear();
    int32_t v = 0;
    EXPECT_EQ(control.checkDriver(In(c.pageType), &v), kSOk);
    ASSERT_EQ(gTold.size(), 1u);
    EXPECT_EQ(gTold[0].keyTypeName, std::optional<std::string>(c.told));
  }
}

TEST_F(CallerContextExport, AModuleWithoutItIsCalledAsBefore) {
  FakeModule& plain = addFakeKeyType(u"KeyB_02", u"c:\\keys\\b.dll");
  plain.on<fake::CheckDriver>([](char*) {
    gOrder.push_back("CheckDriver");
    return 1;  // yes
  });
  int32_t v = 0;
  EXPECT_EQ(control.checkDriver(In(u"02"), &v), kSOk);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(gOrder, std::vector<std::string>{"CheckDriver"});
}

TEST_F(CallerContextExport, ARefusedPageTellsNoModuleAnything) {
  FixedCaller caller(CallerContext::page({"https://evil.example/"}, MissingPolicy::Ask));
  consent.dialog.answer = ConsentChoice::Deny;
  Control object(env, &caller);
  int32_t v = 0;
  object.checkDriver(In(u"01"), &v);
  EXPECT_EQ(errorNo(), status::kPageNotAllowed);
  EXPECT_TRUE(gOrder.empty());
}

}  // namespace
}  // namespace vt::test
