// The call path's three failures for every member that calls a module: the
// key type is not configured (-10002), its module cannot be loaded (-10000),
// the export is missing (-10001). One table of members, each with the way it
// reports, the out value a failure leaves and the log records it writes.
#include <string>
#include <tuple>
#include <vector>

#include "core/error_no.h"
#include "core/member_edge.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

// What a call left: its HRESULT and its out value as text ("(null)" for an
// unset BSTR, the number for a long).
struct Outcome {
  HResult hr;
  std::string out;
};

// b is taken by reference because callers write bstrOut(c.Member(..., &b), b). The order in which
// the two arguments are evaluated then does not matter: the body reads b after the call has filled
// it. By value, the null from before the call could be copied.
Outcome bstrOut(HResult hr, Bstr& b) { return {hr, utf8(take(b))}; }

// Rows are initialised by position, so a new field or a changed order has to be carried through
// the whole table. The three bools in a row would swap without a compiler error.
struct MemberRow {
  const char* name;
  // It need not be the member's own name: initCard starts with GetMediaID, while
  // initCardWithMediaID goes straight to InitCard. The test compares it with the whole list of
  // lookups, so a second lookup after the failure fails the test.
  const char* exportName;  // the first export the member looks up
  bool errorInfo;          // failures raise error information and return the code; otherwise S_OK, errorNo only
  bool callPathTexts;      // the call path's own texts rather than the message table's
  // Set for checkDevice alone: a type that is not configured leaves 10002 there, not -10002.
  bool negated;            // errorNo holds the code negated
  // Captureless lambdas convert to this plain pointer. The key type is the one argument that
  // varies; each row fixes the others itself.
  Outcome (*call)(Control&, const std::u16string& type);
  // It gets the code because some members hand the code itself out through the out value.
  std::string (*outAfter)(StatusCode);                       // the out value a call path failure leaves
  // The type comes as UTF-8, since the expected records are built as narrow text. The code is
  // needed by the members that log an errCode.
  std::string (*log)(const std::string& type, StatusCode);  // the records a call path failure writes
};

// Stands for a BSTR that is still null. empty() below stands for one that was set to a text of no
// characters, so the two outcomes are told apart.
std::string unset(StatusCode) { return "(null)"; }
std::string empty(StatusCode) { return ""; }
std::string zero(StatusCode) { return "0"; }
// The code with its sign, for example "-10001" when the export is missing.
std::string theCode(StatusCode code) { return std::to_string(code); }
// The 777 that the row's lambda put into the variable before the call; the two numbers must stay
// the same.
std::string untouched(StatusCode) { return "777"; }
std::string noRecords(const std::string&, StatusCode) { return ""; }

// Rows with a numeric out value start it at 777, which is neither 0 nor one of the three codes. A
// member that writes 0, one that writes the code and one that writes nothing therefore give three
// different texts.
const MemberRow kMembers[] = {
    {"GetIDValue", "GetIDValue", true, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.GetIDValue(In(t), In(u"SN"), &b), b);
     },
     unset, noRecords},
    {"GetPubKeySignValue", "GetPubKeySignValue", true, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.GetPubKeySignValue(In(t), 1, In(u"MAMCAQU="), In(u"SN"), &b), b);
     },
     unset, noRecords},
    {"checkDriverEdition", "CheckDriver", false, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.checkDriverEdition(In(t), &b), b);
     },
     empty, noRecords},
    {"checkDriver", "CheckDriver", false, false, false,
     [](Control& c, const std::u16string& t) {
       int32_t r = 777;
       const HResult hr = c.checkDriver(In(t), &r);
       return Outcome{hr, std::to_string(r)};
     },
     zero, noRecords},
    {"checkCSP", "CheckCSP", false, false, false,
     [](Control& c, const std::u16string& t) {
       int32_t r = 777;
       const HResult hr = c.checkCSP(In(t), &r);
       return Outcome{hr, std::to_string(r)};
     },
     zero, noRecords},
    {"checkDevice", "CheckDevice", false, false, true,
     [](Control& c, const std::u16string& t) {
       // The out value is 0 here although errorNo ends up positive: the negation concerns errorNo
       // alone.
       int32_t r = 777;
       const HResult hr = c.checkDevice(In(t), &r);
       return Outcome{hr, std::to_string(r)};
     },
     zero, noRecords},
    {"getMediaID", "GetMediaID", false, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.getMediaID(In(t), &b), b);
     },
     empty,
     // Enter records, no _getShellNum leave, the member's leave with the empty text.
     [](const std::string& type, StatusCode) {
       // The missing leave record of _getShellNum is part of the expectation. The texts are
       // compared character by character, so the differing spaces around the equals signs matter
       // too.
       return logRecord("vartok: getMediaID enter", "begin strType = " + type) +
              logRecord("vartok: _getShellNum enter", "begin strType =" + type) +
              logRecord("vartok: getMediaID leave", "end strShellNum =  ");
     }},
    {"getMediaIDCounts", "GetListNum", false, false, false,
     [](Control& c, const std::u16string& t) {
       int32_t n = 777;
       const HResult hr = c.getMediaIDCounts(In(t), &n);
       return Outcome{hr, std::to_string(n)};
     },
     zero,
     [](const std::string& type, StatusCode) {
       // The inner _getListNum has an enter record but no leave, as with getMediaID. The count in
       // the last record is the 0 that the out value also shows.
       return logRecord("vartok: getMediaIDCounts enter", "begin strType =" + type) +
              logRecord("vartok: _getListNum enter", "begin strType =" + type) +
              logRecord("vartok: getMediaIDCounts leave", "end longKeyCount =0");
     }},
    {"CSPName", "CSPName", false, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.CSPName(In(t), &b), b);
     },
     unset, noRecords},
    {"initCardWithMediaID", "InitCard", false, false, false,
     [](Control& c, const std::u16string& t) {
       // The member has no out parameter, so the text is a constant that matches empty(). For this
       // row the out value check can never fail.
       return Outcome{c.initCardWithMediaID(In(u"1234"), In(u"A"), In(t)), ""};
     },
     empty, noRecords},
    {"initCard", "GetMediaID", false, false, false,
     [](Control& c, const std::u16string& t) { return Outcome{c.initCard(In(u"1234"), In(t)), ""}; }, empty,
     [](const std::string& type, StatusCode) {
       // The one record comes from the inner _getShellNum; initCard itself is expected to write
       // none.
       return logRecord("vartok: _getShellNum enter", "begin strType =" + type);
     }},
    {"getDeviceID", "GetDeviceSN", false, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.getDeviceID(In(t), In(u"CN=T"), &b), b);
     },
     unset, [](const std::string&, StatusCode) { return logRecord("vartok: getDeviceID enter", "begin "); }},
    {"getCSPName", "GetCSPName", false, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.getCSPName(In(t), In(u"CN=T"), &b), b);
     },
     unset, noRecords},
    {"CreatePKCS10", "CreatePKCS10", true, true, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.CreatePKCS10(In(u"req"), In(t), In(u"SN"), &b), b);
     },
     unset, noRecords},
    {"WritePKCS7", "WritePKCS7", true, true, false,
     [](Control& c, const std::u16string& t) {
       // The result variable is expected to hold the same code as the returned HRESULT, so both
       // are checked against failure.code.
       int32_t r = 777;
       const HResult hr = c.WritePKCS7(In(u"MAMCAQU="), In(t), In(u"SN"), &r);
       return Outcome{hr, std::to_string(r)};
     },
     theCode, noRecords},
    {"getAllCertDN", "getAllCertDN", true, false, false,
     [](Control& c, const std::u16string& t) {
       Bstr b = nullptr;
       return bstrOut(c.getAllCertDN(In(t), In(u"SN"), &b), b);
     },
     unset,
     [](const std::string&, StatusCode code) {
       return logRecord("vartok: getAllCertDN enter", "begin") +
              logRecord("vartok: getAllCertDN leave", "end errCode =" + std::to_string(code));
     }},
    {"deleteTempKeyOrCert", "deleteTempKeyOrCert", true, false, false,
     [](Control& c, const std::u16string& t) {
       // Unlike WritePKCS7 and clearPinCache, this member is expected to leave the caller's
       // variable alone on failure, so the 777 survives.
       int32_t r = 777;
       const HResult hr = c.deleteTempKeyOrCert(In(u"CN=T"), In(t), In(u"SN"), &r);
       return Outcome{hr, std::to_string(r)};
     },
     untouched,
     [](const std::string&, StatusCode code) {
       return logRecord("vartok: deleteTempKeyOrCert enter", "begin") +
              logRecord("vartok: deleteTempKeyOrCert leave", "end errCode =" + std::to_string(code));
     }},
    {"clearPinCache", "clearPinCache", true, false, false,
     [](Control& c, const std::u16string& t) {
       int32_t r = 777;
       const HResult hr = c.clearPinCache(In(t), In(u"SN"), &r);
       return Outcome{hr, std::to_string(r)};
     },
     theCode,
     [](const std::string&, StatusCode code) {
       // The tag of the leave record is not the same string as the tag of the enter record. Both
       // are compared literally, so they cannot be built from one shared constant.
       return logRecord("vartok: clearPinCache enter", "begin") +
              logRecord("vartok: clearPinCach leave", "end errCode =" + std::to_string(code));
     }},
};

// Printed by name: gtest would otherwise dump the structs' bytes.
void PrintTo(const MemberRow& m, std::ostream* os) { *os << m.name; }

// The steps in the order a call meets them: find the type's configuration, load its module, look
// up the export. Each value names the step that fails.
enum class CallPathStep { NotConfigured, NotLoadable, ExportMissing };

// One failure with both of its wordings; the member's callPathTexts picks the one to expect.
struct CallPathFailure {
  const char* name;
  CallPathStep step;
  StatusCode code;
  const char16_t* message;          // the message table's
  const char16_t* callPathMessage;  // the call path's own
};

void PrintTo(const CallPathFailure& f, std::ostream* os) { *os << f.name; }

// In the message table -10002 and -10001 share "Other error.", so for members using that table the
// code alone tells these two failures apart.
const CallPathFailure kCallPathFailures[] = {
    {"type_not_configured", CallPathStep::NotConfigured, -10002, u"Other error.", u"Can not find Registry configure."},
    {"module_not_loadable", CallPathStep::NotLoadable, -10000, u"The system cannot find the file specified.",
     u"Load DLL of registry configure failed."},
    {"export_missing", CallPathStep::ExportMissing, -10001, u"Other error.", u"DLL Interface Error."},
};

// The parameters are the product of both tables: 18 members by 3 failures give 54 tests, each with
// a fixture of its own.
class MemberCallPathTest : public ControlTest,
                           public ::testing::WithParamInterface<std::tuple<MemberRow, CallPathFailure>> {
 protected:
  static constexpr const char16_t* kBare = u"c:\\keys\\bare.dll";  // a module with no exports

  // Sets the failure up; returns the type code to ask for.
  std::u16string arrange(CallPathStep step) {
    switch (step) {
      // Nothing is registered in this case, which is the whole set-up: the type has no
      // configuration to find.
      case CallPathStep::NotConfigured: return u"09";
      case CallPathStep::NotLoadable:
        // Both paths, for the members of the hard and of the soft module.
        addKeyType(u"KeyB_02", {u"c:\\keys\\missing.dll", u"c:\\keys\\missing.dll"});
        // The path is absolute but was never given to the fake loader, so it is the load that
        // fails and not the check of the path.
        return u"02";
      case CallPathStep::ExportMissing:
        // The module has to be both configured and known to the loader; without modules.add the
        // call would stop one step earlier with -10000.
        addKeyType(u"KeyA_01", {kBare, kBare});
        modules.add(kBare);
        return u"01";
    }
    // Every enumerator returns above; this gives the function a value on the path the compiler
    // still sees after the switch.
    return u"";
  }
};

TEST_P(MemberCallPathTest, ReportsTheFailureAndCallsNothing) {
  const auto& [member, failure] = GetParam();
  const std::u16string type = arrange(failure.step);
  // Neither 0 nor one of the expected codes, so a member that forgets to store its error is
  // caught.
  setErrorNo(-55);
  const Outcome outcome = member.call(control, type);
  // A quiet member succeeds as far as COM is concerned; its caller learns of the failure from
  // errorNo.
  EXPECT_EQ(outcome.hr, member.errorInfo ? failure.code : kSOk);
  EXPECT_EQ(outcome.out, member.outAfter(failure.code)) << "the out value";
  EXPECT_EQ(errorNo(), member.negated ? -failure.code : failure.code);
  // Taken before the branch because both kinds of member are checked: one must have raised it, the
  // other must not.
  auto info = takeErrorInfo();
  if (member.errorInfo) {
    // Must be an ASSERT, as the next lines dereference info.
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->description, member.callPathTexts ? failure.callPathMessage : failure.message);
    EXPECT_EQ(info->guid, Guid{}) << "GUID_NULL, not the interface's IID";
  } else {
    EXPECT_FALSE(info.has_value()) << "a quiet member raises no error information";
  }
  // Only the bare module is ever loaded, and only the export looked up.
  const bool loaded = failure.step == CallPathStep::ExportMissing;
  // A failed load is not listed here, so the module_not_loadable case expects an empty list as
  // well.
  EXPECT_EQ(modules.loadedPaths(), loaded ? std::vector<std::u16string>{kBare} : std::vector<std::u16string>{});
  EXPECT_EQ(modules.lookups(), loaded ? std::vector<std::string>{member.exportName} : std::vector<std::string>{});
  EXPECT_EQ(modules.live(), 0) << "the module is freed on every path";
  // For rows with noRecords this demands a completely empty log, not merely the absence of certain
  // records.
  EXPECT_EQ(logText(), member.log(utf8(type), failure.code));
}

INSTANTIATE_TEST_SUITE_P(Members, MemberCallPathTest,
                         ::testing::Combine(::testing::ValuesIn(kMembers), ::testing::ValuesIn(kCallPathFailures)),
                         [](const auto& info) {
                           // Gives names such as GetIDValue_export_missing. gtest requires them to
                           // be unique and made of letters, digits and underscores, so the name
                           // fields of both tables must keep to that.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace vt::test
