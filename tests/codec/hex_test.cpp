// Hexadecimal digits in both cases, byte strings and bounded numbers.
#include <gtest/gtest.h>

#include "codec/hex.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Hex, DigitsOfBothCasesAndNothingElse) {
  const std::string_view digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(hexDigitValue(static_cast<unsigned char>(digits[i])), i) << digits[i];
    EXPECT_EQ(hexDigitValue(static_cast<char32_t>(std::toupper(digits[i]))), i) << digits[i];
  }
  for (char32_t c : {U'g', U'G', U'/', U':', U'@', U'`', U' ', U'\0', U'\xFF10' /* fullwidth 0 */})
    EXPECT_EQ(hexDigitValue(c), -1) << static_cast<uint32_t>(c);
}

TEST(Hex, ByteStrings) {
  const struct {
    std::string_view text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"", Bytes{}},
      {"00", Bytes{0}},
      {"0aFf", Bytes{0x0a, 0xff}},
      {"ABCDEF", Bytes{0xab, 0xcd, 0xef}},
      {"abc", std::nullopt},   // odd length
      {"a", std::nullopt},
      {"0g", std::nullopt},
      {"0 12", std::nullopt},  // no separators
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fromHex(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(Hex, NumbersOfOneToEightDigits) {
  const struct {
    std::u16string_view text;
    std::size_t maxDigits;
    std::optional<uint32_t> value;
  } cases[] = {
      {u"0000002a", 8, 42},
      {u"0000002A", 8, 42},
      {u"ffffffff", 8, 0xffffffffu},
      {u"FFFFFFFF", 8, 0xffffffffu},
      {u"7", 8, 7},
      {u"", 8, std::nullopt},
      {u"100000000", 8, std::nullopt},  // nine digits would not fit
      {u"123", 2, std::nullopt},
      {u"1x", 8, std::nullopt},
      {u"+1", 8, std::nullopt},
  };
  for (const auto& c : cases) {
    uint32_t v = 12345;
    const bool ok = parseHexNumber(c.text, c.maxDigits, v);
    EXPECT_EQ(ok ? std::optional<uint32_t>(v) : std::nullopt, c.value)
        << std::string(c.text.begin(), c.text.end()) << " max " << c.maxDigits;
    if (!ok) {
      EXPECT_EQ(v, 12345u) << "a refused number leaves the value";
    }
  }
}

TEST(Hex, EncodesLowerForRecordsAndUpperForTheScript) {
  const Bytes b{0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(toHex(b), "009fa0ff");
  std::u16string out(8, u'?');
  hexEncode(b.data(), b.size(), out.data());
  EXPECT_EQ(out, u"009FA0FF");
  EXPECT_EQ(fromHex(toHex(b)), b);
}

}  // namespace
}  // namespace vt
