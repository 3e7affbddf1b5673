// getAllCertDN: size query, then the call; the module's text back; enter and
// leave records in the log.
#include <cstring>
#include <optional>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"
#include "support/log_record_text.h"

namespace vt::test {
namespace {

struct DnModule {
  std::string text;  // written with its NUL when room
  int queryReturn = 0, secondReturn = 0;
  std::optional<int> querySize, secondSize;
  std::vector<std::string> seenSerials;
  std::vector<int> seenSizes;
  std::vector<bool> seenOut;
  void reset() {
    text = "CN=One,O=Bank|CN=Two,O=Bank";
    queryReturn = secondReturn = 0;
    querySize.reset();
    secondSize.reset();
    seenSerials.clear();
    seenSizes.clear();
    seenOut.clear();
  }
  int get(const char* serial, char* out, int* size) {
    seenSerials.push_back(serial);
    seenSizes.push_back(*size);
    seenOut.push_back(out != nullptr);
    if (!out) {
      *size = querySize ? *querySize : static_cast<int>(text.size()) + 1;
      return queryReturn;
    }
    const std::size_t n = std::min(text.size() + 1, static_cast<std::size_t>(*size));
    std::memcpy(out, text.c_str(), n);
    *size = secondSize ? *secondSize : static_cast<int>(text.size());
    return secondReturn;
  }
};

class GetAllCertDNTest : public ControlTest {
 public:
  DnModule dnModule;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    dnModule.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::getAllCertDN>([this](auto... a) { return dnModule.get(a...); });
  }
  HResult call(std::u16string_view type, std::u16string_view serial, std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.getAllCertDN(In(type), In(serial), &b);
    out = take(b);
    return hr;
  }
};

TEST_F(GetAllCertDNTest, SizeQueryThenTheCallAndTheTextBack) {
  setErrorNo(-3);
  std::u16string dns;
  ASSERT_EQ(call(u"01", u"SN-42", dns), kSOk);
  EXPECT_EQ(dns, u"CN=One,O=Bank|CN=Two,O=Bank");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(dnModule.seenSerials, (std::vector<std::string>{"SN-42", "SN-42"}));
  EXPECT_EQ(dnModule.seenSizes, (std::vector<int>{0, 28}));
  EXPECT_EQ(dnModule.seenOut, (std::vector<bool>{false, true}));
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
}

TEST_F(GetAllCertDNTest, TheTextUpToItsNulWhateverCountTheModuleGives) {
  const struct {
    const char* name;
    std::optional<int> secondSize;
    std::u16string expected;
  } cases[] = {
      {"count without the NUL", std::nullopt, u"CN=One,O=Bank|CN=Two,O=Bank"},
      {"count with the NUL", 28, u"CN=One,O=Bank|CN=Two,O=Bank"},
      {"a shorter count is not read past", 6, u"CN=One"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dnModule.secondSize = c.secondSize;
    std::u16string dns;
    EXPECT_EQ(call(u"01", u"SN", dns), kSOk);
    EXPECT_EQ(dns, c.expected);
  }
}

TEST_F(GetAllCertDNTest, TheLogHoldsEnterAndLeaveRecords) {
  std::u16string dns;
  ASSERT_EQ(call(u"01", u"SN", dns), kSOk);
  EXPECT_EQ(logText(), logRecord("vartok: getAllCertDN enter", "begin") +
                           logRecord("vartok: getAllCertDN leave", "end pbDNs =CN=One,O=Bank|CN=Two,O=Bank"));
}

struct FailureCase {
  const char* name;
  std::u16string type;
  std::u16string serial;
  void (*arrange)(GetAllCertDNTest&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  std::size_t calls;
};
// Printed by name: gtest would otherwise dump the struct's padding bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GetAllCertDNFailureTest : public GetAllCertDNTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GetAllCertDNFailureTest, PublishesAndLogsTheCode) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  std::u16string dns;
  EXPECT_EQ(call(c.type, c.serial, dns), c.code);
  EXPECT_EQ(dns, u"(null)");
  EXPECT_EQ(dnModule.seenSerials.size(), c.calls);
  expectPublished(c.code, c.message);
  EXPECT_EQ(logText(), logRecord("vartok: getAllCertDN enter", "begin") +
                           logRecord("vartok: getAllCertDN leave", "end errCode =" + std::to_string(c.code)));
}

const FailureCase kFailures[] = {
    {"size_query_fails_no_second_call", u"01", u"SN",
     [](GetAllCertDNTest& t, FakeModule&) { t.dnModule.queryReturn = -102; }, -102, u"There is not any UsbKey.", 1},
    {"second_call_fails", u"01", u"SN", [](GetAllCertDNTest& t, FakeModule&) { t.dnModule.secondReturn = -200; },
     -200, u"The Pin verifed error.", 2},
    {"second_call_claims_more_than_offered", u"01", u"SN",
     [](GetAllCertDNTest& t, FakeModule&) { t.dnModule.secondSize = 29; }, -10004, u"Other error.", 2},
    {"negative_size", u"01", u"SN", [](GetAllCertDNTest& t, FakeModule&) { t.dnModule.querySize = -5; }, -10004,
     u"Other error.", 1},
    {"serial_of_128_bytes", u"01", std::u16string(128, u's'), nullptr, -10003, u"The parameter is error.", 0},
};

INSTANTIATE_TEST_SUITE_P(CallPath, GetAllCertDNFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GetAllCertDNTest, ASerialOf127BytesFits) {
  std::u16string dns;
  EXPECT_EQ(call(u"01", std::u16string(127, u's'), dns), kSOk);
  EXPECT_EQ(dnModule.seenSerials.at(0), std::string(127, 's'));
}

}  // namespace
}  // namespace vt::test
