// Driver, CSP and device checks, the driver edition and the CSP name.
#include <cstring>

#include "core/error_no.h"
#include "device_fixture.h"
#include "platform/error_info.h"

namespace vt::test {
namespace {

enum class Outcome { Yes, No, NotConfigured, NotLoadable, ExportMissing };

struct CheckRow {
  const char* name;
  Outcome outcome;
  // checkDriverEdition: edition, errorNo; checkDriver/checkCSP: long, errorNo; checkDevice: long, errorNo
  std::u16string edition;
  StatusCode editionErrorNo;
  int32_t result;
  StatusCode plainErrorNo;
  StatusCode deviceErrorNo;
};
void PrintTo(const CheckRow& c, std::ostream* os) { *os << c.name; }  // not its bytes

const CheckRow kRows[] = {
    {"export_answers_yes", Outcome::Yes, u"3.2.1", 0, 1, 0, 0},
    {"export_answers_no", Outcome::No, u"", 0, 0, -1104, 1104},
    {"type_not_configured", Outcome::NotConfigured, u"", -10002, 0, -10002, 10002},
    {"module_not_loadable", Outcome::NotLoadable, u"", -10000, 0, -10000, 10000},
    {"export_missing", Outcome::ExportMissing, u"", -10001, 0, -10001, 10001},
};

class CheckTest : public DeviceTest, public ::testing::WithParamInterface<CheckRow> {
 protected:
  // Sets the row's situation up for `exportName`; returns the type code to ask for.
  std::u16string arrange(const char* exportName) {
    modules.resetKeyModules();
    registry.clear();
    FakeModule& m = addKey(u"KeyC_03", 0, u"3.2.1");
    auto no = [](char* buffer) {
      std::strcpy(buffer, "the module's own words");  // written, never read
      return 0;
    };
    switch (GetParam().outcome) {
      case Outcome::Yes: break;
      case Outcome::No:
        key(0).on<fake::CheckDriver>(no).on<fake::CheckCSP>(no).on<fake::CheckDevice>(no);
        break;
      case Outcome::NotConfigured: return u"09";
      case Outcome::NotLoadable: addKeyType(u"KeyC_03", {u"c:\\keys\\none.dll", modulePath(0)}); break;
      case Outcome::ExportMissing: m.remove(exportName); break;
    }
    return u"03";
  }
  void expectQuiet() {
    EXPECT_EQ(modules.live(), 0);
    EXPECT_FALSE(takeErrorInfo().has_value());
    EXPECT_EQ(logText(), "");
    setErrorNo(-55);
  }
};

TEST_P(CheckTest, EveryCheckTurnsTheOutcomeIntoItsResults) {
  const CheckRow& row = GetParam();
  setErrorNo(-55);
  {
    SCOPED_TRACE("checkDriverEdition");
    const std::u16string type = arrange("CheckDriver");
    Bstr b = nullptr;
    EXPECT_EQ(control.checkDriverEdition(In(type), &b), kSOk);
    EXPECT_EQ(take(b), row.edition);
    EXPECT_EQ(errorNo(), row.editionErrorNo);
    expectQuiet();
  }
  const struct {
    const char* name;
    const char* exportName;
    HResult (Control::*member)(BstrIn, int32_t*) noexcept;
    StatusCode errorNo;
  } members[] = {{"checkDriver", "CheckDriver", &Control::checkDriver, row.plainErrorNo},
                 {"checkCSP", "CheckCSP", &Control::checkCSP, row.plainErrorNo},
                 {"checkDevice", "CheckDevice", &Control::checkDevice, row.deviceErrorNo}};
  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    const std::u16string type = arrange(m.exportName);
    int32_t result = -1;
    EXPECT_EQ((control.*m.member)(In(type), &result), kSOk);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(errorNo(), m.errorNo);
    if (row.outcome == Outcome::Yes || row.outcome == Outcome::No) {
      EXPECT_EQ(journal(), std::vector<std::string>{std::string("k0 ") + m.exportName});
    }
    expectQuiet();
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CheckTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, TheEditionIsTheRegistrysAndMayBeEmpty) {
  addKey(u"KeyC_03", 0);  // no TEVCtrlEdition
  Bstr b = nullptr;
  EXPECT_EQ(control.checkDriverEdition(In(u"03"), &b), kSOk);
  EXPECT_EQ(take(b), u"");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(journal(), std::vector<std::string>{"k0 CheckDriver"});
}

TEST_F(DeviceTest, AnyNonZeroAnswerIsYes) {
  addKey(u"KeyC_03", 0);
  key(0).on<fake::CheckCSP>([](char*) { return -3; });
  int32_t result = 0;
  EXPECT_EQ(control.checkCSP(In(u"03"), &result), kSOk);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(errorNo(), 0);
}

class CspNameTest : public DeviceTest {
 protected:
  HResult cspName(std::u16string_view type, std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.CSPName(In(type), &b);
    out = take(b);
    return hr;
  }
};

struct CspCase {
  const char* name;
  std::function<int(char*, int*)> answer;
  StatusCode code;
  std::u16string text;
  std::vector<std::string> journal;
};

const CspCase kCspCases[] = {
    {"answer_fits", answerText("Orvane Key CSP v1.0"), 0, u"Orvane Key CSP v1.0", {"k0 CSPName 259"}},
    {"259_bytes_of_text_fill_the_first_buffer",
     [](char* out, int* /*size*/) {
       std::memset(out, 'n', 259);
       return 0;
     },
     0, std::u16string(259, u'n'), {"k0 CSPName 259"}},
    {"minus_1101_asking_259_makes_one_call_and_keeps_the_first_buffers_text",
     [](char* out, int* size) {
       std::strcpy(out, "part");
       *size = 259;
       return -1101;
     },
     -1101, u"part", {"k0 CSPName 259"}},
    {"minus_1101_asking_300_retries_with_301_bytes",
     [](char* out, int* size) {
       if (*size == 259) {
         *size = 300;
         return -1101;
       }
       std::memset(out, 'c', 300);
       out[300] = '\0';
       return 0;
     },
     0, std::u16string(300, u'c'), {"k0 CSPName 259", "k0 CSPName 300"}},
    {"minus_1101_asking_260_retries",
     [](char* out, int* size) {
       if (*size == 259) {
         *size = 260;
         return -1101;
       }
       std::memset(out, 'd', 261);  // the whole 261-byte retry buffer, no NUL: read to its end only
       return 0;
     },
     0, std::u16string(261, u'd'), {"k0 CSPName 259", "k0 CSPName 260"}},
    {"module_code_keeps_the_buffers_text",
     [](char*, int*) { return -200; }, -200, u"", {"k0 CSPName 259"}},
    {"retry_failing_gives_its_code",
     [](char*, int* size) {
       if (*size == 259) {
         *size = 400;
         return -1101;
       }
       return -102;
     },
     -102, u"", {"k0 CSPName 259", "k0 CSPName 400"}},
};

TEST_F(CspNameTest, SizeRulesAndTheTextReturned) {
  for (const CspCase& c : kCspCases) {
    SCOPED_TRACE(c.name);
    modules.resetKeyModules();
    addKey(u"KeyC_03", 0);
    key(0).on<fake::CSPName>(c.answer);
    setErrorNo(-55);
    std::u16string text;
    EXPECT_EQ(cspName(u"03", text), kSOk);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(errorNo(), c.code);
    EXPECT_EQ(journal(), c.journal);
    EXPECT_EQ(modules.live(), 0);
    EXPECT_FALSE(takeErrorInfo().has_value());
  }
  EXPECT_EQ(logText(), "");
}

TEST_F(CspNameTest, UsesTheSoftModuleAndSetsNothingOnCallPathFailures) {
  addKey(u"KeyC_03", 0);
  addKeyType(u"KeyD_04", {modulePath(0), u""});                  // soft path empty
  addKeyType(u"KeyE_05", {modulePath(0), u"c:\\keys\\none.dll"});  // soft path wrong
  addKeyType(u"KeyF_06", {u"", modulePath(1)});                    // only the soft module
  key(1).keyExports().remove("CSPName");
  const struct {
    std::u16string type;
    StatusCode code;
  } cases[] = {{u"09", -10002}, {u"04", -10000}, {u"05", -10000}, {u"06", -10001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.type));
    std::u16string text;
    EXPECT_EQ(cspName(c.type, text), kSOk);
    EXPECT_EQ(text, u"(null)") << "not set";
    EXPECT_EQ(errorNo(), c.code);
  }
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(modules.live(), 0);
}

}  // namespace
}  // namespace vt::test
