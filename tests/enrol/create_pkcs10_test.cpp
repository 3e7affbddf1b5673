// CreatePKCS10: the page's parameters to the module, its request text back.
#include <cstring>
#include <optional>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

struct P10Module {
  std::string answer;
  int ret = 0;
  std::optional<int> reportedSize;  // none: the answer's length
  int calls = 0;
  std::string seenRequest, seenSerial;
  int seenLength = -1, seenSize = -1;
  bool bufferWasZero = false;
  void reset() {
    answer = "MIIBrequest";
    ret = 0;
    reportedSize.reset();
    calls = 0;
    seenRequest.clear();
    seenSerial.clear();
    seenLength = seenSize = -1;
    bufferWasZero = false;
  }
  int create(const char* request, int length, const char* serial, unsigned char* out, int* size) {
    ++calls;
    seenRequest.assign(request, static_cast<std::size_t>(length));
    seenLength = length;
    seenSerial = serial;
    seenSize = *size;
    bufferWasZero = true;
    for (int i = 0; i < *size; ++i) bufferWasZero = bufferWasZero && out[i] == 0;
    std::memcpy(out, answer.data(), std::min<std::size_t>(answer.size(), static_cast<std::size_t>(*size)));
    *size = reportedSize ? *reportedSize : static_cast<int>(answer.size());
    return ret;
  }
};

class CreatePKCS10Test : public ControlTest {
 public:
  P10Module p10Module;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    p10Module.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::CreatePKCS10>([this](auto... a) { return p10Module.create(a...); });
  }
  HResult call(std::u16string_view req, std::u16string_view type, std::u16string_view serial, std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.CreatePKCS10(In(req), In(type), In(serial), &b);
    out = take(b);
    return hr;
  }
};

TEST_F(CreatePKCS10Test, CarriesTheParametersAndReturnsTheModulesText) {
  setErrorNo(-7);
  std::u16string p10;
  ASSERT_EQ(call(u"CN=Customer;RSA2048", u"01", u"SN-42", p10), kSOk);
  EXPECT_EQ(p10, u"MIIBrequest");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(p10Module.seenRequest, "CN=Customer;RSA2048");
  EXPECT_EQ(p10Module.seenLength, 19);
  EXPECT_EQ(p10Module.seenSerial, "SN-42");
  EXPECT_EQ(p10Module.seenSize, 4096);
  EXPECT_TRUE(p10Module.bufferWasZero);
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(logText(), "") << "this member writes no log records";
}

TEST_F(CreatePKCS10Test, TheReportedLengthIsUsedAsItIs) {
  const struct {
    const char* name;
    std::string answer;
    int size;
    std::u16string expected;
  } cases[] = {
      {"length counts the NUL", "MIIB", 5, std::u16string(u"MIIB\0", 5)},
      {"length 0", "MIIB", 0, u""},
      {"shorter than the text", "MIIB", 2, u"MI"},
      {"the whole buffer", std::string(4096, 'A'), 4096, std::u16string(4096, u'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p10Module.answer = c.answer;
    p10Module.reportedSize = c.size;
    std::u16string p10;
    EXPECT_EQ(call(u"r", u"01", u"SN", p10), kSOk);
    EXPECT_EQ(p10, c.expected);
  }
}

TEST_F(CreatePKCS10Test, AnEmptyRequestIsPassedWithLengthZero) {
  std::u16string p10;
  EXPECT_EQ(call(u"", u"01", u"SN", p10), kSOk);
  EXPECT_EQ(p10Module.seenLength, 0);
  EXPECT_EQ(p10Module.seenRequest, "");
}

struct FailureCase {
  const char* name;
  std::u16string type;
  void (*arrange)(CreatePKCS10Test&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  int calls;
};
// Printed by name: gtest would otherwise dump the struct's padding bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CreatePKCS10FailureTest : public CreatePKCS10Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreatePKCS10FailureTest, PublishesTheCode) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  std::u16string p10;
  EXPECT_EQ(call(u"req", c.type, u"SN", p10), c.code);
  EXPECT_EQ(p10, u"(null)");
  EXPECT_EQ(p10Module.calls, c.calls);
  expectPublished(c.code, c.message);
}

const FailureCase kFailures[] = {
    {"module_pkcs10_error", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.ret = -404; }, -404,
     u"The error occurred when creating pkcs10.", 1},
    {"module_keypair_error", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.ret = -403; }, -403,
     u"The error occurred when Generating keypair.", 1},
    {"module_code_not_in_table", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.ret = -1104; }, -1104,
     u"Other error.", 1},
    // Only the call path's own failures read with the call path's texts.
    {"module_returns_minus_10001", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.ret = -10001; }, -10001,
     u"Other error.", 1},
    {"length_above_4096", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.reportedSize = 4097; }, -10004,
     u"Other error.", 1},
    {"negative_length", u"01", [](CreatePKCS10Test& t, FakeModule&) { t.p10Module.reportedSize = -1; },
     -10004, u"Other error.", 1},
};

INSTANTIATE_TEST_SUITE_P(CallPath, CreatePKCS10FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreatePKCS10Test, APositiveModuleCodeIsReturnedAndStored) {
  p10Module.ret = 3;
  std::u16string p10;
  EXPECT_EQ(call(u"r", u"01", u"SN", p10), 3);
  EXPECT_EQ(errorNo(), 3);
  EXPECT_EQ(p10, u"(null)");
}

}  // namespace
}  // namespace vt::test
