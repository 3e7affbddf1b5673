// EmptySSL over in-process fake Schannel and WinINet modules.
#include "core/empty_ssl.h"

#include "core/error_no.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

// What the fakes answer and what they saw.
struct Fakes {
  // The fakes are called through plain function pointers and get no context, so their answers and
  // records have to be static. They outlive a single test, which is why reset() must run before
  // each use.
  static inline int schannelResult, getResult, incrementResult;
  static inline std::vector<std::string> calls;
  static inline uint32_t slot14;  // the header-data slot the fakes keep
  static void reset() {
    schannelResult = getResult = incrementResult = 1;
    calls.clear();
    slot14 = 40;
  }
  static int VT_STDCALL sslEmptyCache(char16_t* target, uint32_t flags) {
    // Records whether a target name was passed, not its text; the tests expect null, which matches
    // no particular server, and flags 0.
    calls.push_back(std::string("SslEmptyCacheW(") + (target ? "name" : "null") + "," + std::to_string(flags) + ")");
    return schannelResult;
  }
  static int VT_STDCALL getHeaderData(uint32_t index, uint32_t* value) {
    calls.push_back("GetUrlCacheHeaderData(" + std::to_string(index) + ")");
    *value = slot14;
    return getResult;
  }
  static int VT_STDCALL incrementHeaderData(uint32_t index, uint32_t* value) {
    calls.push_back("IncrementUrlCacheHeaderData(" + std::to_string(index) + ")");
    *value = ++slot14;
    return incrementResult;
  }
};

const char* const kSchannel = "SslEmptyCacheW(null,0)";
const char* const kGet = "GetUrlCacheHeaderData(14)";
const char* const kIncrement = "IncrementUrlCacheHeaderData(14)";

// The defaults describe a system where everything is present and succeeds, so a row names only
// what differs. Designated initialisers must follow the order of the members, so a new field's
// place matters.
struct Case {
  const char* name;
  bool schannelModule = true, wininetModule = true;
  bool schannelExport = true, getExport = true, incrementExport = true;
  int schannelResult = 1, getResult = 1, incrementResult = 1;
  bool wine = false;
  std::vector<std::string> calls;
  bool ok;
};

// Adds the fake system DLLs to the control fixture. Nothing is loaded until a test calls
// arrange().
class EmptySslTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Fakes::reset();
  }
  void arrange(const Case& c) { arrange(modules, c); }
  // Takes the loader as a parameter so that the table test can use a new one for each row, while
  // the other overload fills the one the fixture's control uses.
  static void arrange(FakeModuleLoader& modules, const Case& c) {
    Fakes::schannelResult = c.schannelResult;
    Fakes::getResult = c.getResult;
    Fakes::incrementResult = c.incrementResult;
    // A missing module and a module without the export are separate conditions, so each can be set
    // up alone.
    if (c.schannelModule) {
      FakeModule& m = modules.add(u"schannel.dll");
      if (c.schannelExport) m.set("SslEmptyCacheW", &Fakes::sslEmptyCache);
    }
    if (c.wininetModule) {
      FakeModule& m = modules.add(u"WININET.DLL");
      if (c.getExport) m.set("GetUrlCacheHeaderData", &Fakes::getHeaderData);
      if (c.incrementExport) m.set("IncrementUrlCacheHeaderData", &Fakes::incrementHeaderData);
    }
  }
};

TEST_F(EmptySslTest, EveryCallMadeMustSucceed) {
  const std::vector<std::string> all = {kSchannel, kGet, kIncrement};
  // Schannel's result is judged by its lowest bit: 2 is binary 10 and fails, 3 is binary 11 and
  // passes. WinINet's results only have to differ from zero, so 5 and -1 pass. A missing module or
  // export skips its step without counting as a failure, and a step that fails does not stop the
  // later ones.
  const Case cases[] = {
      {.name = "all succeed", .calls = all, .ok = true},
      {.name = "Schannel FALSE, WinINet still runs", .schannelResult = 0, .calls = all, .ok = false},
      {.name = "only bit 0 of Schannel's BOOL counts", .schannelResult = 2, .calls = all, .ok = false},
      {.name = "bit 0 set in a larger BOOL", .schannelResult = 3, .calls = all, .ok = true},
      {.name = "header read FALSE", .getResult = 0, .calls = all, .ok = false},
      {.name = "increment FALSE", .incrementResult = 0, .calls = all, .ok = false},
      {.name = "any non-zero WinINet BOOL is TRUE", .getResult = 5, .incrementResult = -1, .calls = all, .ok = true},
      {.name = "no Schannel module", .schannelModule = false, .calls = {kGet, kIncrement}, .ok = true},
      {.name = "no Schannel export", .schannelExport = false, .calls = {kGet, kIncrement}, .ok = true},
      {.name = "no WinINet module", .wininetModule = false, .calls = {kSchannel}, .ok = true},
      {.name = "WinINet without header-data exports", .getExport = false, .incrementExport = false,
       .calls = {kSchannel}, .ok = true},
      {.name = "WinINet without the read", .getExport = false, .incrementResult = 0, .calls = {kSchannel, kIncrement},
       .ok = false},
      {.name = "nothing there: every step skipped", .schannelModule = false, .wininetModule = false, .calls = {},
       .ok = true},
      {.name = "Wine: the stub read is never called", .getResult = 0, .wine = true, .calls = {kSchannel, kIncrement},
       .ok = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModuleLoader loader;
    Fakes::reset();
    arrange(loader, c);
    SslCacheSystem system;
    system.headerDataReadIsStub = c.wine;
    EXPECT_EQ(emptySslCaches(loader, system), c.ok);
    // Comparing the lists fixes the order of the calls as well as their arguments.
    EXPECT_EQ(Fakes::calls, c.calls);
    EXPECT_EQ(loader.live(), 0) << "both modules are freed";
    EXPECT_EQ(loader.systemNames(), loader.attemptedPaths()) << "system DLLs come from the system folder only";
  }
}

TEST_F(EmptySslTest, WithoutSystemModulesNothingIsLoaded) {
  // Schannel is set to fail, so the success below is possible only if it was never called.
  arrange({.name = "", .schannelResult = 0, .calls = {}, .ok = false});
  SslCacheSystem none;
  none.hasModules = false;
  EXPECT_TRUE(emptySslCaches(modules, none));
  EXPECT_EQ(modules.loads(), 0);
}

TEST_F(EmptySslTest, TheMemberReportsThroughErrorNoAndLongEmptyRet) {
  // The member uses this process's system: under Wine the header read is
  // skipped, on Linux nothing is loaded at all; a failing Schannel call or
  // increment gives -1204 wherever the steps run.
  arrange({.name = "", .schannelResult = 0, .incrementResult = 0, .calls = {}, .ok = false});
  // Asked at run time, since the expected result depends on the system the tests run on.
  const bool runs = sslCacheSystem().hasModules;
  for (const char16_t* url : {u"https://bank.example/tev", u""}) {
    // -5 and 77 are values the call must replace, so a result left unset would show.
    setErrorNo(-5);
    uint32_t ret = 77;
    // A failed step does not change the return value: it is reported as kSslCacheFailed in errorNo
    // and as 0 in ret, where 1 stands for success.
    EXPECT_EQ(control.EmptySSL(In(url), &ret), kSOk);
    EXPECT_EQ(errorNo(), runs ? status::kSslCacheFailed : 0);
    EXPECT_EQ(ret, runs ? 0u : 1u);
  }
  Fakes::schannelResult = Fakes::incrementResult = 1;
  uint32_t ret = 77;
  // A null URL is accepted like the empty one above. A null result pointer, further down, is the
  // one argument answered with kEPointer.
  EXPECT_EQ(control.EmptySSL(nullptr, &ret), kSOk);
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(ret, 1u);
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(control.EmptySSL(nullptr, nullptr), kEPointer);
}

TEST_F(EmptySslTest, TwoCallsAdvanceTheSlotTwice) {
  arrange({.name = "", .calls = {}, .ok = true});
  uint32_t ret = 0;
  // reset() sets the slot to 40, so two calls take it to 42 where modules are loaded and leave it
  // at 40 elsewhere. The second call must not be skipped because the first succeeded.
  const uint32_t before = Fakes::slot14;
  control.EmptySSL(nullptr, &ret);
  control.EmptySSL(nullptr, &ret);
  EXPECT_EQ(Fakes::slot14, before + (sslCacheSystem().hasModules ? 2u : 0u));
}

}  // namespace
}  // namespace vt::test
