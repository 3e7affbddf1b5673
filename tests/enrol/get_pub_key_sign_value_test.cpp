// GetPubKeySignValue: the random number and the requests' public keys to
// the module, its signature records back as hexadecimal text.
#include <cstring>
#include <optional>

#include "core/error_no.h"
#include "vartok/key_module.h"
#include "crypto_fixtures.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

struct SignModule {
  struct Call {
    Bytes random;
    std::string serial;
    Bytes info;
    int infoLength;
    bool haveOut;
    int size;
  };
  Bytes output;
  int queryReturn = 0, secondReturn = 0;
  std::optional<int> secondSize;
  std::vector<Call> calls;
  void reset() {
    output = Bytes(66, 0xAB);
    output[1] = 0x40;
    queryReturn = secondReturn = 0;
    secondSize.reset();
    calls.clear();
  }
  int sign(const unsigned char* random, const char* serial, const unsigned char* info, int infoLength,
                           unsigned char* out, int* size) {
    calls.push_back({Bytes(random, random + 4), serial, Bytes(info, info + infoLength), infoLength, out != nullptr,
                     *size});
    if (!out) {
      *size = static_cast<int>(output.size());
      return queryReturn;
    }
    std::memcpy(out, output.data(), std::min(output.size(), static_cast<std::size_t>(*size)));
    *size = secondSize ? *secondSize : static_cast<int>(output.size());
    return secondReturn;
  }
};

Bytes ecItem(EVP_PKEY* key) {
  const Bytes point = ecPoint(key);
  Bytes item = {0x00, 0x20};
  item.insert(item.end(), point.begin() + 1, point.begin() + 33);
  item.insert(item.end(), {0x00, 0x20});
  item.insert(item.end(), point.begin() + 33, point.end());
  return item;
}

std::string ecRequest() { return pem("CERTIFICATE REQUEST", requestDer(ecP256Key())); }
std::string rsaRequest(int bits) { return base64Wrapped(requestDer(rsaKey(bits)), 64, "\r\n"); }

class GetPubKeySignValueTest : public ControlTest {
 public:
  SignModule signModule;

 protected:
  void SetUp() override {
    ControlTest::SetUp();
    signModule.reset();
    addFakeKeyType(u"KeyA_01", u"c:\\keys\\a.dll")
        .on<fake::GetPubKeySignValue>([this](auto... a) { return signModule.sign(a...); });
  }
  HResult call(std::u16string_view type, uint32_t random, const std::string& requests, std::u16string_view serial,
               std::u16string& out) {
    Bstr b = nullptr;
    const HResult hr = control.GetPubKeySignValue(In(type), random, In(widen(requests)), In(serial), &b);
    out = take(b);
    return hr;
  }
};

TEST_F(GetPubKeySignValueTest, WhatTheModuleReceivesByteForByte) {
  setErrorNo(-4);
  std::u16string sign;
  ASSERT_EQ(call(u"01", 1, ecRequest(), u"SN-42", sign), kSOk);
  EXPECT_EQ(sign, widen(hex(signModule.output)));
  EXPECT_EQ(errorNo(), 0);
  ASSERT_EQ(signModule.calls.size(), 2u);
  for (const auto& c : signModule.calls) {
    EXPECT_EQ(c.random, (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(c.serial, "SN-42");
    EXPECT_EQ(hex(c.info), hex(ecItem(ecP256Key())));
    EXPECT_EQ(c.infoLength, 68);
  }
  EXPECT_FALSE(signModule.calls[0].haveOut);
  EXPECT_EQ(signModule.calls[0].size, 0);
  EXPECT_TRUE(signModule.calls[1].haveOut);
  EXPECT_EQ(signModule.calls[1].size, 66);
  EXPECT_EQ(modules.live(), 0);
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(logText(), "") << "this member writes no log records";
}

TEST_F(GetPubKeySignValueTest, TheRandomNumberBigEndianAndTheInfoOfSeveralRequests) {
  std::u16string sign;
  ASSERT_EQ(call(u"01", 0x01020304, rsaRequest(2048) + "||" + ecRequest(), u"SN", sign), kSOk);
  ASSERT_EQ(signModule.calls.size(), 2u);
  EXPECT_EQ(signModule.calls[0].random, (Bytes{1, 2, 3, 4}));
  const Bytes& info = signModule.calls[0].info;
  ASSERT_EQ(info.size(), 333u);
  EXPECT_EQ(info[263], '|');
  EXPECT_EQ(info[264], '|');
  ASSERT_EQ(call(u"01", 0xFFFFFFFF, rsaRequest(2048) + "||" + rsaRequest(2048) + "||" + rsaRequest(2048), u"SN",
                 sign),
            kSOk);
  EXPECT_EQ(signModule.calls.at(2).random, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(signModule.calls.at(2).infoLength, 793);
}

TEST_F(GetPubKeySignValueTest, TheOutputAsRecordsOrWhole) {
  const struct {
    const char* name;
    std::size_t length;
    uint8_t second;
    std::size_t chars;
  } cases[] = {
      {"66 bytes, 0x40", 66, 0x40, 132},
      {"134 bytes, 0x40: two records", 134, 0x40, 266},
      {"256 bytes, not 0x40", 256, 0x30, 512},
      {"60 bytes, 0x40: empty", 60, 0x40, 0},
      {"nothing", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signModule.reset();
    signModule.output.assign(c.length, 0x11);
    if (c.length > 1) signModule.output[1] = c.second;
    std::u16string sign;
    ASSERT_EQ(call(u"01", 7, ecRequest(), u"SN", sign), kSOk);
    EXPECT_EQ(sign.size(), c.chars);
    if (c.chars == 266) {
      EXPECT_EQ(sign.substr(132, 2), u"||");
    }
  }
}

struct FailureCase {
  const char* name;
  std::u16string type;
  std::string (*requests)();
  std::u16string serial;
  void (*arrange)(GetPubKeySignValueTest&, FakeModule&);
  StatusCode code;
  const char16_t* message;
  std::size_t calls;
};
// Printed by name: gtest would otherwise dump the struct's padding bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GetPubKeySignValueFailureTest : public GetPubKeySignValueTest,
                                      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GetPubKeySignValueFailureTest, PublishesTheCode) {
  const FailureCase& c = GetParam();
  if (c.arrange) c.arrange(*this, modules.add(u"c:\\keys\\a.dll"));
  std::u16string sign;
  EXPECT_EQ(call(c.type, 1, c.requests(), c.serial, sign), c.code);
  EXPECT_EQ(sign, u"(null)");
  EXPECT_EQ(signModule.calls.size(), c.calls);
  expectPublished(c.code, c.message);
}

const FailureCase kFailures[] = {
    {"request_not_decodable", u"01", [] { return std::string("*** not a request ***"); }, u"SN", nullptr, -1201,
     u"Other error.", 0},
    {"empty_request_text", u"01", [] { return std::string(); }, u"SN", nullptr, -1201, u"Other error.", 0},
    {"leading_separator", u"01", [] { return "||" + ecRequest(); }, u"SN", nullptr, -1201, u"Other error.", 0},
    {"two_rsa_4096_exceed_1000_bytes", u"01", [] { return rsaRequest(4096) + "||" + rsaRequest(4096); }, u"SN",
     nullptr, -1201, u"Other error.", 0},
    {"serial_of_128_bytes", u"01", ecRequest, std::u16string(128, u's'), nullptr, -10003,
     u"The parameter is error.", 0},
    {"size_query_fails_with_its_code", u"01", ecRequest, u"SN",
     [](GetPubKeySignValueTest& t, FakeModule&) { t.signModule.queryReturn = -200; }, -200, u"The Pin verifed error.",
     1},
    {"second_call_fails_as_1201", u"01", ecRequest, u"SN",
     [](GetPubKeySignValueTest& t, FakeModule&) { t.signModule.secondReturn = -359; }, -1201, u"Other error.", 2},
    {"second_call_claims_more_than_offered", u"01", ecRequest, u"SN",
     [](GetPubKeySignValueTest& t, FakeModule&) { t.signModule.secondSize = 67; }, -10004, u"Other error.", 2},
};

INSTANTIATE_TEST_SUITE_P(CallPath, GetPubKeySignValueFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::test
