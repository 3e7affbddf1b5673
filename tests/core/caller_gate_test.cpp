// The origin policy at the member edge: a page the policy refuses reaches no
// module and changes nothing; local code and allowed pages go through.
#include <functional>

#include "core/error_no.h"
#include "core/member_edge.h"
#include "codec/utf8.h"
#include "vartok/key_module.h"
#include "support/log_record_text.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

// A host's view of its caller, as the COM shell gives it: a page with its
// addresses (UTF-16, as a browser tells them), or one it cannot read.
enum class Seen { Local, Page, Unreadable };
class FakeCaller : public Caller {
 public:
  Seen kind = Seen::Page;
  std::vector<std::u16string> urls{u"https://evil.example/enrol.html?session=1"};
  MissingPolicy withoutPolicy = MissingPolicy::AllowAll;
  int asked = 0;
  CallerContext context() override {
    ++asked;
    if (kind == Seen::Local) return CallerContext::local();
    if (kind == Seen::Unreadable) return CallerContext::unreadablePage(withoutPolicy);
    CallerContext c = CallerContext::page({}, withoutPolicy);
    for (const std::u16string& url : urls) {
      std::string text;
      if (!utf16ToUtf8(url, text)) c.readable = false;
      c.addresses.push_back(text);
    }
    return c;
  }
};

const std::string kDenied = logRecord("vartok: _checkOrigin", "page not allowed: origin = https://evil.example");

// One call of a member, its out values set to marks first; `untouched` says
// whether they still hold them afterwards.
struct Outcome {
  HResult hr;
  bool untouched;
  int32_t status = 0;  // the member's own copy of its status, where it has one
};
constexpr int32_t kMark = 4242;

struct Member {
  const char* name;
  Report report;
  bool reachesModule;  // natively, with the key type 01 configured
  bool hasStatusOut;
  std::function<Outcome(Control&)> call;
};

Outcome bstrOut(HResult hr, Bstr& b) {
  const bool untouched = b == nullptr;
  take(b);
  return {hr, untouched};
}
Outcome longOut(HResult hr, int32_t v) { return {hr, v == kMark}; }

const Member kMembers[] = {
    {"GetIDValue", Report::ErrorInfo, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.GetIDValue(In(u"01"), In(u"SN"), &b), b); }},
    {"GetPubKeySignValue", Report::ErrorInfo, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.GetPubKeySignValue(In(u"01"), 7, In(u"MIIB"), In(u"SN"), &b), b); }},
    {"checkDriverEdition", Report::ErrorNoOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.checkDriverEdition(In(u"01"), &b), b); }},
    {"checkDriver", Report::ErrorNoOnly, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.checkDriver(In(u"01"), &v), v); }},
    {"checkCSP", Report::ErrorNoOnly, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.checkCSP(In(u"01"), &v), v); }},
    {"checkDevice", Report::ErrorNoOnly, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.checkDevice(In(u"01"), &v), v); }},
    {"getMediaID", Report::ErrorNoOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.getMediaID(In(u"01"), &b), b); }},
    {"getAllMediaID", Report::HResultOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.getAllMediaID(&b), b); }},
    {"getMediaIDCounts", Report::ErrorNoOnly, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.getMediaIDCounts(In(u"01"), &v), v); }},
    {"getAllMediaIDCounts", Report::HResultOnly, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.getAllMediaIDCounts(&v), v); }},
    {"CSPName", Report::ErrorNoOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.CSPName(In(u"01"), &b), b); }},
    {"initCardWithMediaID", Report::ErrorNoOnly, true, false, [](Control& c) { return Outcome{c.initCardWithMediaID(In(u"1234"), In(u"SN"), In(u"01")), true}; }},
    {"initCard", Report::ErrorNoOnly, true, false, [](Control& c) { return Outcome{c.initCard(In(u"1234"), In(u"01")), true}; }},
    {"getDeviceID", Report::ErrorNoOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.getDeviceID(In(u"01"), In(u"CN=a"), &b), b); }},
    {"getCSPName", Report::ErrorNoOnly, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.getCSPName(In(u"01"), In(u"CN=a"), &b), b); }},
    {"EmptySSL", Report::ErrorNoOnly, false, false, [](Control& c) { uint32_t v = kMark; return Outcome{c.EmptySSL(In(u""), &v), v == kMark}; }},
    {"CreatePKCS10", Report::ErrorInfo, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.CreatePKCS10(In(u"req"), In(u"01"), In(u"SN"), &b), b); }},
    {"WritePKCS7", Report::ErrorInfo, true, true, [](Control& c) { int32_t v = kMark; HResult hr = c.WritePKCS7(In(u"MIIB"), In(u"01"), In(u"SN"), &v); return Outcome{hr, false, v}; }},
    {"getAllCertDN", Report::ErrorInfo, true, false, [](Control& c) { Bstr b = nullptr; return bstrOut(c.getAllCertDN(In(u"01"), In(u"SN"), &b), b); }},
    {"deleteTempKeyOrCert", Report::ErrorInfo, true, false, [](Control& c) { int32_t v = kMark; return longOut(c.deleteTempKeyOrCert(In(u"CN=a"), In(u"01"), In(u"SN"), &v), v); }},
    {"clearAllPinCache", Report::ErrorNoOnly, true, true, [](Control& c) { int32_t v = kMark; HResult hr = c.clearAllPinCache(&v); return Outcome{hr, false, v}; }},
    {"clearPinCache", Report::ErrorInfo, true, true, [](Control& c) { int32_t v = kMark; HResult hr = c.clearPinCache(In(u"01"), In(u"SN"), &v); return Outcome{hr, false, v}; }},
};

class CallerGate : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    addFakeType(u"KeyA_01", u"c:\\keys\\a.dll");  // no exports: an allowed call gets as far as the lookup
  }
  void clearLog() { std::filesystem::remove(logFile()); }
  FakeCaller caller;
  Control sited{env, &caller};
};

TEST_F(CallerGate, ARefusedPageReachesNoModuleAndChangesNothing) {
  setOriginPolicy({u"https://bank.example"});
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    clearLog();
    setErrorNo(-7);
    takeErrorInfo();
    const int loadsBefore = modules.loads();
    const Outcome o = m.call(sited);
    EXPECT_EQ(modules.loads(), loadsBefore) << "no module is loaded";
    EXPECT_EQ(errorNo(), status::kPageNotAllowed);
    const auto info = takeErrorInfo();
    switch (m.report) {
      case Report::ErrorInfo:
        EXPECT_EQ(o.hr, status::kPageNotAllowed);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->description, u"The page is not allowed to use this control.");
        break;
      case Report::HResultOnly:
        EXPECT_EQ(o.hr, status::kPageNotAllowed);
        EXPECT_FALSE(info);
        break;
      default:
        EXPECT_EQ(o.hr, kSOk);
        EXPECT_FALSE(info);
    }
    if (m.hasStatusOut)
      EXPECT_EQ(o.status, status::kPageNotAllowed) << "the member's own copy of its status tells the refusal";
    else
      EXPECT_TRUE(o.untouched) << "out values are not written";
    EXPECT_EQ(logText(), kDenied) << "one record, naming the origin, and no member records";
  }
}

TEST_F(CallerGate, VersionErrorNoAndGetDevicePidStayOpen) {
  setOriginPolicy({u"https://bank.example"});
  setErrorNo(-7);
  int32_t no = 0;
  EXPECT_EQ(sited.get_errorNo(&no), kSOk);
  EXPECT_EQ(no, -7);
  Bstr version = nullptr;
  EXPECT_EQ(sited.get_Version(&version), kSOk);
  EXPECT_NE(take(version), u"(null)");
  Bstr pids = nullptr;
  EXPECT_EQ(sited.getDevicePID(&pids), kSOk) << "getDevicePID does nothing for anyone";
  EXPECT_EQ(take(pids), u"(null)");
  EXPECT_EQ(errorNo(), -7);
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(caller.asked, 0) << "open members do not even ask who calls";
}

// With no policy and nobody to ask, a page is refused in every member: it
// is never served just because the machine has no AllowedOrigins.
TEST_F(CallerGate, WithNoPolicyAPageThatNobodyAllowedIsRefused) {
  for (Seen kind : {Seen::Page, Seen::Unreadable}) {
    caller.kind = kind;
    for (const Member& m : kMembers) {
      SCOPED_TRACE(m.name);
      const int loadsBefore = modules.loads();
      m.call(sited);
      takeErrorInfo();
      EXPECT_EQ(modules.loads(), loadsBefore);
      EXPECT_EQ(errorNo(), status::kPageNotAllowed);
    }
  }
}

// Allowed pages and local code reach the module in every member.
TEST_F(CallerGate, AllowedCallersGoThrough) {
  struct Case {
    const char* name;
    Seen kind;
    const char16_t* url;
    bool policy;
    bool sitedControl;
  };
  const Case cases[] = {
      {"allowed page", Seen::Page, u"https://BANK.example:443/enrol", true, true},
      {"object without a site", Seen::Local, u"", true, true},
      {"no caller at all (CLI)", Seen::Page, u"", true, false},
      {"no policy: local code", Seen::Local, u"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy");
    if (c.policy) setOriginPolicy({u"https://bank.example"});
    caller.kind = c.kind;
    caller.urls = {c.url};
    for (const Member& m : kMembers) {
      if (!m.reachesModule) continue;
      const int loadsBefore = modules.loads();
      m.call(c.sitedControl ? sited : control);
      EXPECT_GT(modules.loads(), loadsBefore) << m.name;
      EXPECT_NE(errorNo(), status::kPageNotAllowed) << m.name;
    }
    EXPECT_EQ(logText().find("_checkOrigin"), std::string::npos);
  }
}

// A page in a frame has its own address and the top-level window's: both
// must be allowed, so that neither a foreign frame in an allowed page nor an
// allowed page framed by a foreign one gets through.
TEST_F(CallerGate, EveryAddressOfThePageMustBeAllowed) {
  setOriginPolicy({u"https://bank.example"});
  struct Case {
    const char* name;
    std::vector<std::u16string> urls;
    bool allowed;
    const char* refused;
  };
  const Case cases[] = {
      {"both the bank's", {u"https://bank.example/", u"https://bank.example/frame"}, true, ""},
      {"foreign top", {u"https://evil.example/", u"https://bank.example/"}, false, "https://evil.example"},
      {"foreign frame", {u"https://bank.example/", u"https://evil.example/ad"}, false, "https://evil.example"},
      {"no address at all", {}, false, "(no page address)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    caller.urls = c.urls;
    int32_t v = 0;
    const int loadsBefore = modules.loads();
    EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
    EXPECT_EQ(modules.loads() > loadsBefore, c.allowed);
    if (c.allowed)
      EXPECT_EQ(logText(), "");
    else
      EXPECT_EQ(logText(), logRecord("vartok: _checkOrigin", std::string("page not allowed: origin = ") + c.refused));
  }
}

TEST_F(CallerGate, AnUnreadableAddressIsRefusedUnderAPolicy) {
  setOriginPolicy({u"https://bank.example"});
  caller.kind = Seen::Unreadable;
  Bstr b = nullptr;
  EXPECT_EQ(sited.GetIDValue(In(u"01"), In(u"SN"), &b), status::kPageNotAllowed);
  EXPECT_EQ(modules.loads(), 0);
  EXPECT_EQ(logText(), logRecord("vartok: _checkOrigin", "page not allowed: origin = (no page address)"));
  clearLog();
  caller.kind = Seen::Page;
  caller.urls = {std::u16string(u"https://bank.example") + char16_t(0xDC00) + u"/"};
  EXPECT_EQ(sited.GetIDValue(In(u"01"), In(u"SN"), &b), status::kPageNotAllowed) << "a lone surrogate";
  EXPECT_EQ(modules.loads(), 0);
}

// A page that cannot be read cannot be checked, nor shown to whoever would
// allow it: refused even where no policy serves every page, in every host.
TEST_F(CallerGate, AnUnreadablePageIsRefusedWithoutAPolicyToo) {
  for (MissingPolicy without : {MissingPolicy::AllowAll, MissingPolicy::DenyAll}) {
    SCOPED_TRACE(without == MissingPolicy::AllowAll ? "AllowAll" : "DenyAll");
    clearLog();
    caller.kind = Seen::Unreadable;
    caller.withoutPolicy = without;
    int32_t v = 0;
    EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
    EXPECT_EQ(errorNo(), status::kPageNotAllowed);
    EXPECT_EQ(modules.loads(), 0);
    EXPECT_EQ(logText(), logRecord("vartok: _checkOrigin", "page not allowed: origin = (no page address)"));
  }
}

// The host decides what a missing policy means; the page's addresses are
// what the member's module calls are told.
TEST_F(CallerGate, WithoutAPolicyTheHostDecidesAndTheMemberSeesTheAdmittedPage) {
  caller.urls = {u"https://bank.example/frame", u"https://top.example/"};
  caller.withoutPolicy = MissingPolicy::DenyAll;
  int32_t v = 0;
  EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
  EXPECT_EQ(errorNo(), status::kPageNotAllowed);
  EXPECT_EQ(modules.loads(), 0);
  // Served, the member sees the page (a policy serves it: without one the
  // person would be asked, see consent_test.cpp).
  caller.withoutPolicy = MissingPolicy::AllowAll;
  setOriginPolicy({u"https://bank.example", u"https://top.example"});
  std::optional<std::string> seen;
  modules.onLoad = [&] { seen = admittedCaller().pageOrigin(); };
  EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
  EXPECT_EQ(modules.loads(), 1);
  EXPECT_EQ(seen, std::optional<std::string>("https://bank.example")) << "the calling frame's own origin";
  EXPECT_TRUE(admittedCaller().isLocal()) << "outside a member";
}

TEST_F(CallerGate, FollowsThePolicyAsItChangesAndIgnoresItsBadEntries) {
  caller.urls = {u"https://bank.example/"};
  int32_t v = 0;
  setOriginPolicy({u"https://bank.example/", u"*", u"https://bank.example"});
  EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
  EXPECT_EQ(modules.loads(), 1);
  const std::string text = logText();
  EXPECT_NE(text.find("bad origin policy entry ignored: https://bank.example/"), std::string::npos) << text;
  EXPECT_NE(text.find("bad origin policy entry ignored: *"), std::string::npos) << text;
  setOriginPolicy({u"https://*.bank.example"});
  EXPECT_EQ(sited.checkDriver(In(u"01"), &v), kSOk);
  EXPECT_EQ(errorNo(), status::kPageNotAllowed) << "the apex is no subdomain";
  EXPECT_EQ(modules.loads(), 1);
}

}  // namespace
}  // namespace vt::test
