// deleteTempKeyOrCert: the DN and serial number to the module, its result
// back; success leaves errorNo as it was.
#include <cstring>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

struct DeleteModule {
  int ret = 0, result = 0;
  int calls = 0;
  std::string seenDn, seenSerial;
  int seenLength = -1, seenResult = -1;
  void reset() {
    ret = 0;
    result = 1;
    calls = 0;
    seenDn.clear();
    seenSerial.clear();
    seenLength = seenResult = -1;
  }
  int remove(const char* dn, int length, const char* serial, int* out) {
    ++calls;
    seenDn = dn;
    seenLength = length;
    seenSerial = serial;
    seenResult = *out;
    *out = result;
    return ret;
  }
};

class DeleteTempKeyOrCertTest : public ControlTest {
 public:
  DeleteModule deleteModule;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    deleteModule.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::deleteTempKeyOrCert>([this](auto... a) { return deleteModule.remove(a...); });
  }
  HResult call(std::u16string_view dn, std::u16string_view type, std::u16string_view serial, int32_t& result) {
    result = 777;
    return control.deleteTempKeyOrCert(In(dn), In(type), In(serial), &result);
  }
};

TEST_F(DeleteTempKeyOrCertTest, PassesTheDnAndSerialAndReturnsTheResult) {
  int32_t result = 0;
  ASSERT_EQ(call(u"CN=Temp,O=Bank", u"01", u"SN-42", result), kSOk);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(deleteModule.seenDn, "CN=Temp,O=Bank");
  EXPECT_EQ(deleteModule.seenLength, 14);
  EXPECT_EQ(deleteModule.seenSerial, "SN-42");
  EXPECT_EQ(deleteModule.seenResult, 0) << "the result variable starts at 0";
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
}

TEST_F(DeleteTempKeyOrCertTest, SuccessLeavesAnEarlierCodeInErrorNo) {
  Bstr dns = nullptr;
  EXPECT_EQ(control.getAllCertDN(In(u"09"), In(u"SN"), &dns), -10002);
  int32_t result = 0;
  ASSERT_EQ(call(u"CN=Temp", u"01", u"SN", result), kSOk);
  EXPECT_EQ(errorNo(), -10002);
}

TEST_F(DeleteTempKeyOrCertTest, EmptyDnAndTheLargestThatFit) {
  int32_t result = 0;
  ASSERT_EQ(call(u"", u"01", u"SN", result), kSOk);
  EXPECT_EQ(deleteModule.seenDn, "");
  EXPECT_EQ(deleteModule.seenLength, 0);
  ASSERT_EQ(call(std::u16string(2599, u'd'), u"01", std::u16string(127, u's'), result), kSOk);
  EXPECT_EQ(deleteModule.seenLength, 2599);
  EXPECT_EQ(deleteModule.seenSerial, std::string(127, 's'));
}

TEST_F(DeleteTempKeyOrCertTest, TheLogHoldsEnterAndLeaveRecords) {
  int32_t result = 0;
  ASSERT_EQ(call(u"CN=Temp", u"01", u"SN", result), kSOk);
  deleteModule.ret = -405;
  ASSERT_EQ(call(u"CN=Temp", u"01", u"SN", result), -405);
  EXPECT_EQ(logText(), logRecord("vartok: deleteTempKeyOrCert enter", "begin") +
                           logRecord("vartok: deleteTempKeyOrCert leave", "end ") +
                           logRecord("vartok: deleteTempKeyOrCert enter", "begin") +
                           logRecord("vartok: deleteTempKeyOrCert leave", "end errCode =-405"));
}

struct FailureCase {
  const char* name;
  std::u16string dn;
  std::u16string type;
  std::u16string serial;
  void (*arrange)(DeleteTempKeyOrCertTest&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  int calls;
};
// Printed by name: gtest would otherwise dump the struct's padding bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DeleteTempKeyOrCertFailureTest : public DeleteTempKeyOrCertTest,
                                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeleteTempKeyOrCertFailureTest, PublishesTheCodeAndLeavesTheResultUnset) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  int32_t result = 0;
  EXPECT_EQ(call(c.dn, c.type, c.serial, result), c.code);
  EXPECT_EQ(result, 777);
  EXPECT_EQ(deleteModule.calls, c.calls);
  expectPublished(c.code, c.message);
  EXPECT_EQ(logText(), logRecord("vartok: deleteTempKeyOrCert enter", "begin") +
                           logRecord("vartok: deleteTempKeyOrCert leave", "end errCode =" + std::to_string(c.code)));
}

const FailureCase kFailures[] = {
    {"module_code", u"CN=T", u"01", u"SN", [](DeleteTempKeyOrCertTest& t, FakeModule&) { t.deleteModule.ret = -405; },
     -405, u"The certificate does not exist.", 1},
    {"serial_of_128_bytes", u"CN=T", u"01", std::u16string(128, u's'), nullptr, -10003, u"The parameter is error.",
     0},
    {"dn_of_2600_bytes", std::u16string(2600, u'd'), u"01", u"SN", nullptr, -10003, u"The parameter is error.", 0},
};

INSTANTIATE_TEST_SUITE_P(CallPath, DeleteTempKeyOrCertFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::test
