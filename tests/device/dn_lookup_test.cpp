// The key and the CSP that hold a DN, from the soft module.
#include <cstring>

#include "core/error_no.h"
#include "device_fixture.h"
#include "platform/error_info.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

constexpr char kDn[] = "CN=Li Lei,O=Orvane,C=CN";

class DnLookupTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The hard module is another slot: these members use the soft one only.
    addKeyType(u"KeyC_03", {modulePath(1), modulePath(0)});
    key(0).keyExports();
    key(1).keyExports();
  }
  HResult call(bool deviceId, std::u16string_view type, std::u16string_view dn, std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = deviceId ? control.getDeviceID(In(type), In(dn), &b) : control.getCSPName(In(type), In(dn), &b);
    out = take(b);
    return hr;
  }
  void answer(bool deviceId, fake::Handler<fake::GetDeviceSN> lookup) {
    if (deviceId) key(0).on<fake::GetDeviceSN>(std::move(lookup));
    else key(0).on<fake::GetCSPName>(std::move(lookup));
  }
};

struct DnCase {
  const char* name;
  std::function<int(const char*, char*, int*)> answer;
  StatusCode code;
  std::u16string out;  // "(null)": not set
  std::vector<int> sizes;  // the size variable at each call
};

const DnCase kDnCases[] = {
    {"answer_fits", answerTextForDn("SN-42"), 0, u"SN-42", {259}},
    {"minus_1101_asking_259_makes_one_call",
     [](const char*, char*, int* size) {
       *size = 259;
       return -1101;
     },
     -1101, u"(null)", {259}},
    {"minus_1101_asking_1000_retries_with_1001_bytes_and_the_same_dn",
     [](const char* dn, char* out, int* size) {
       if (*size == 259) {
         *size = 1000;
         return -1101;
       }
       if (std::strcmp(dn, kDn) != 0) return -1;
       std::memset(out, 'z', 1000);
       out[1000] = '\0';
       return 0;
     },
     0, std::u16string(1000, u'z'), {259, 1000}},
    {"module_code", [](const char*, char*, int*) { return -405; }, -405, u"(null)", {259}},
    {"retry_failing",
     [](const char*, char*, int* size) {
       if (*size == 259) {
         *size = 600;
         return -1101;
       }
       return -302;
     },
     -302, u"(null)", {259, 600}},
};

TEST_F(DnLookupTest, SizeRulesForBothMembers) {
  for (bool deviceId : {true, false}) {
    const std::string exportName = deviceId ? "GetDeviceSN" : "GetCSPName";
    for (const DnCase& c : kDnCases) {
      SCOPED_TRACE(exportName + " " + c.name);
      modules.clearJournal();
      answer(deviceId, c.answer);
      setErrorNo(-55);
      std::u16string out;
      EXPECT_EQ(call(deviceId, u"03", u"CN=Li Lei,O=Orvane,C=CN", out), kSOk);
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(errorNo(), c.code);
      std::vector<std::string> expected;
      for (int size : c.sizes) expected.push_back("k0 " + exportName + " " + kDn + " " + std::to_string(size));
      EXPECT_EQ(journal(), expected);
      EXPECT_EQ(modules.live(), 0);
      EXPECT_FALSE(takeErrorInfo().has_value());
    }
  }
}

TEST_F(DnLookupTest, GetDeviceIdLogsItsLeaveOnlyOnSuccess) {
  key(0).on<fake::GetDeviceSN>(answerTextForDn("SN-42"));
  std::u16string out;
  call(true, u"03", u"CN=x", out);
  key(0).on<fake::GetDeviceSN>([](const char*, char*, int*) { return -405; });
  call(true, u"03", u"CN=x", out);
  call(true, u"09", u"CN=x", out);
  EXPECT_EQ(logText(), logRecord("vartok: getDeviceID enter", "begin ") +
                           logRecord("vartok: getDeviceID leave", "end  psDeviceSN = SN-42") +
                           logRecord("vartok: getDeviceID enter", "begin ") + logRecord("vartok: getDeviceID enter", "begin "));
}

TEST_F(DnLookupTest, GetCspNameWritesNoRecord) {
  key(0).on<fake::GetCSPName>(answerTextForDn("CSP"));
  std::u16string out;
  call(false, u"03", u"CN=x", out);
  call(false, u"09", u"CN=x", out);
  EXPECT_EQ(logText(), "");
}

TEST_F(DnLookupTest, CallPathFailuresLeaveTheOutValueUnset) {
  addKeyType(u"KeyD_04", {modulePath(0), u"c:\\keys\\none.dll"});  // hard works, soft does not
  addKeyType(u"KeyE_05", {modulePath(0), u""});
  addKeyType(u"KeyF_06", {u"", modulePath(2)});
  FakeModule& bare = key(2).keyExports();
  bare.remove("GetDeviceSN");
  bare.remove("GetCSPName");
  const struct {
    std::u16string type;
    StatusCode code;
  } cases[] = {{u"09", -10002}, {u"04", -10000}, {u"05", -10000}, {u"06", -10001}};
  for (bool deviceId : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(utf8(c.type) + (deviceId ? " getDeviceID" : " getCSPName"));
      std::u16string out;
      EXPECT_EQ(call(deviceId, c.type, u"CN=x", out), kSOk);
      EXPECT_EQ(out, u"(null)");
      EXPECT_EQ(errorNo(), c.code);
    }
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(modules.live(), 0);
}

TEST_F(DnLookupTest, TypeAndDnAreTakenUpToTheirFirstNul) {
  std::u16string out;
  EXPECT_EQ(call(true, std::u16string(u"03\0x", 4), std::u16string(u"CN=a\0b", 6), out), kSOk);
  EXPECT_EQ(call(false, u"03", u"", out), kSOk);
  EXPECT_EQ(journal(), (std::vector<std::string>{"k0 GetDeviceSN CN=a 259", "k0 GetCSPName  259"}));
}

}  // namespace
}  // namespace vt::test
