// Request text to DER: through CryptStringToBinaryW when Crypt32 offers it
// (a fake one here, the system's under Wine), the control's own decoder
// otherwise.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto_fixtures.h"
#include "enrol/request_text.h"
#include "platform/abi.h"
#include "support/fake_modules.h"

namespace vt::test {
namespace {

struct FakeCrypt32 {
  struct Call {
    std::u16string text;
    uint32_t length, flags;
    bool haveOut;
    uint32_t sizeIn;
    bool haveSkip;
    uint32_t usedFlagsIn;
  };
  static inline Bytes payload;
  static inline int firstReturn = 1;
  static inline std::vector<Call> calls;
  static int VT_STDCALL decode(const char16_t* text, uint32_t length, uint32_t flags, uint8_t* out, uint32_t* size,
                               uint32_t* skip, uint32_t* usedFlags) {
    calls.push_back({std::u16string(text, length), length, flags, out != nullptr, *size, skip != nullptr,
                     usedFlags ? *usedFlags : 0xFFFFFFFF});
    if (!out) {
      *size = static_cast<uint32_t>(payload.size());
      return firstReturn;
    }
    if (*size < payload.size()) return 0;
    std::memcpy(out, payload.data(), payload.size());
    *size = static_cast<uint32_t>(payload.size());
    return 1;
  }
};

class DecodeRequestTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCrypt32::payload = {0x30, 0x03, 0x02, 0x01, 0x05};
    FakeCrypt32::firstReturn = 1;
    FakeCrypt32::calls.clear();
  }
  void withCrypt32() { loader.add(u"Crypt32.dll").set("CryptStringToBinaryW", &FakeCrypt32::decode); }
  FakeModuleLoader loader;
};

TEST_F(DecodeRequestTextTest, Crypt32SizeQueryThenDecode) {
  withCrypt32();
  const std::u16string text = u"MAMCAQU=";
  uint32_t capacity = 1234;
  EXPECT_FALSE(DecodeRequestText(loader, text, nullptr, capacity));
  EXPECT_EQ(capacity, 5u);
  Bytes out(capacity, 0);
  EXPECT_TRUE(DecodeRequestText(loader, text, out.data(), capacity));
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(out, FakeCrypt32::payload);
  ASSERT_EQ(FakeCrypt32::calls.size(), 3u) << "one call for the query, two for the decoding";
  for (const auto& c : FakeCrypt32::calls) {
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.length, text.size());
    EXPECT_EQ(c.flags, 7u) << "CRYPT_STRING_ANY";
    EXPECT_FALSE(c.haveSkip);
    EXPECT_EQ(c.usedFlagsIn, 7u);
  }
  EXPECT_FALSE(FakeCrypt32::calls[0].haveOut);
  EXPECT_EQ(FakeCrypt32::calls[0].sizeIn, 0u);
  EXPECT_TRUE(FakeCrypt32::calls[2].haveOut);
  EXPECT_EQ(FakeCrypt32::calls[2].sizeIn, 5u) << "the capacity is the size variable";
  EXPECT_EQ(loader.live(), 0) << "Crypt32 is freed after each call";
  EXPECT_EQ(loader.loads(), 2);
}

TEST_F(DecodeRequestTextTest, Crypt32ShortBufferReportsTheSizeNeeded) {
  withCrypt32();
  Bytes out(4, 0);
  uint32_t capacity = 4;
  EXPECT_FALSE(DecodeRequestText(loader, u"MAMCAQU=", out.data(), capacity));
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(FakeCrypt32::calls.size(), 1u);
  EXPECT_EQ(out, Bytes(4, 0));
}

TEST_F(DecodeRequestTextTest, Crypt32FailureOrNothingToDecode) {
  withCrypt32();
  FakeCrypt32::firstReturn = 0;
  FakeCrypt32::payload.clear();
  uint32_t capacity = 9;
  EXPECT_FALSE(DecodeRequestText(loader, u"!!", nullptr, capacity));
  EXPECT_EQ(capacity, 0u) << "a needed size of 0 is the caller's failure";
  uint8_t byte = 0;
  capacity = 1;
  EXPECT_FALSE(DecodeRequestText(loader, u"!!", &byte, capacity));
  // A size of 0 with a successful first call: its result, nothing decoded.
  FakeCrypt32::firstReturn = 1;
  FakeCrypt32::calls.clear();
  capacity = 1;
  EXPECT_TRUE(DecodeRequestText(loader, u"x", &byte, capacity));
  EXPECT_EQ(FakeCrypt32::calls.size(), 1u);
}

TEST_F(DecodeRequestTextTest, AnEmptyRequestIsNeverHandedOn) {
  withCrypt32();
  uint32_t capacity = 7;
  EXPECT_FALSE(DecodeRequestText(loader, u"", nullptr, capacity));
  EXPECT_EQ(capacity, 0u);
  EXPECT_TRUE(FakeCrypt32::calls.empty()) << "length 0 would mean up to a NUL to CryptStringToBinaryW";
}

TEST_F(DecodeRequestTextTest, WithoutCrypt32TheOwnDecoderTakesPemAndBareBase64) {
  loader.add(u"Crypt32.dll");  // loads, but lacks the export
  const Bytes der = requestDer(ecP256Key());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"PEM", pem("CERTIFICATE REQUEST", der)},
      {"PEM with CR LF", "-----BEGIN CERTIFICATE REQUEST-----\r\n" + base64Wrapped(der, 64, "\r\n") +
                             "-----END CERTIFICATE REQUEST-----\r\n"},
      {"bare, one line", base64Line(der)},
      {"bare, lines of 64", base64Wrapped(der, 64, "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text = widen(c.text);
    uint32_t capacity = 0;
    EXPECT_FALSE(DecodeRequestText(loader, text, nullptr, capacity));
    ASSERT_GE(capacity, der.size());
    Bytes out(capacity, 0);
    ASSERT_TRUE(DecodeRequestText(loader, text, out.data(), capacity));
    out.resize(capacity);
    EXPECT_EQ(out, der);
  }
}

TEST_F(DecodeRequestTextTest, OwnDecoderSizesAndFailures) {
  uint32_t capacity = 0;
  EXPECT_FALSE(DecodeRequestText(loader, u"AQIDAQ==", nullptr, capacity));
  EXPECT_EQ(capacity, 6u) << "floor(3n / 4)";
  Bytes out(5, 0);
  capacity = 5;
  EXPECT_FALSE(DecodeRequestText(loader, u"AQIDAQ==", out.data(), capacity));
  EXPECT_EQ(capacity, 6u);
  // Nothing decodable: false, the capacity left as it was.
  out.assign(6, 0);
  capacity = 6;
  EXPECT_FALSE(DecodeRequestText(loader, u"*QIDAQ==", out.data(), capacity));
  EXPECT_EQ(capacity, 6u);
}

TEST_F(DecodeRequestTextTest, OwnDecoderReadsOnlyTheRequestsOwnCharacters) {
  const std::u16string whole = u"AQIDBAUG";
  uint32_t capacity = 3;
  Bytes out(3, 0);
  ASSERT_TRUE(DecodeRequestText(loader, std::u16string_view(whole).substr(0, 4), out.data(), capacity));
  EXPECT_EQ(capacity, 3u);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(DecodeRequestTextSystem, TheSystemsDecoderOrOursGivesTheRequestsDer) {
  // Under Wine this is Crypt32's CryptStringToBinaryW; on Linux our own.
  const Bytes der = requestDer(rsaKey(2048));
  for (const std::string& text : {pem("CERTIFICATE REQUEST", der), base64Wrapped(der, 64, "\r\n")}) {
    const std::u16string wide = widen(text);
    uint32_t capacity = 0;
    DecodeRequestText(systemModuleLoader(), wide, nullptr, capacity);
    ASSERT_GE(capacity, der.size());
    Bytes out(capacity, 0);
    ASSERT_TRUE(DecodeRequestText(systemModuleLoader(), wide, out.data(), capacity));
    out.resize(capacity);
    EXPECT_EQ(out, der);
  }
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

// Another PEM label than "CERTIFICATE REQUEST" tells the two decoders apart:
// CryptStringToBinaryW takes any header, the control's own decoder only that
// one. Where the system has the function, it must be the one used.
TEST(DecodeRequestTextSystem, Crypt32IsUsedWhereTheSystemHasIt) {
  std::unique_ptr<LoadedModule> crypt32 = systemModuleLoader().load(u"Crypt32.dll");
  const bool haveCrypt32 = crypt32 && crypt32->symbol("CryptStringToBinaryW");
  const Bytes der = requestDer(ecP256Key());
  const std::u16string text = widen(pem("NEW CERTIFICATE REQUEST", der));
  uint32_t capacity = 0;
  DecodeRequestText(systemModuleLoader(), text, nullptr, capacity);
  Bytes out(capacity, 0);
  const bool decoded = capacity > 0 && DecodeRequestText(systemModuleLoader(), text, out.data(), capacity);
  out.resize(decoded ? capacity : 0);
  EXPECT_EQ(decoded && out == der, haveCrypt32) << (haveCrypt32 ? "Crypt32 present" : "Crypt32 absent");
}

}  // namespace
}  // namespace vt::test
