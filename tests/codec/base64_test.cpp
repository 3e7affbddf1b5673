// Line wrapping and OpenSSL base64 of certificates and PKCS#7 text.
#include <gtest/gtest.h>

#include "enrol/crypto_fixtures.h"
#include "codec/base64.h"

namespace vt::test {
namespace {

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

struct WrapCase {
  std::size_t length;
  std::vector<std::size_t> lines;  // the line lengths, each followed by LF
};

TEST(WrapBase64Lines, LinesOf64EachEndedByLf) {
  const WrapCase cases[] = {
      {0, {}}, {1, {1}}, {63, {63}}, {64, {64}}, {65, {64, 1}}, {130, {64, 64, 2}}, {1000, {}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string text = letters(c.length);
    std::vector<std::size_t> lines = c.lines;
    if (c.length == 1000) {  // 15 full lines and one of 40
      lines.assign(15, 64);
      lines.push_back(40);
    }
    std::string expected;
    std::size_t at = 0;
    for (std::size_t n : lines) {
      expected += text.substr(at, n) + "\n";
      at += n;
    }
    EXPECT_EQ(WrapBase64Lines(text), expected);
    EXPECT_EQ(WrapBase64Lines(text).size(), c.length + (c.length + 63) / 64);
  }
  EXPECT_EQ(WrapBase64Lines(letters(130)).size(), 133u);
  EXPECT_EQ(WrapBase64Lines(letters(64)).size(), 65u);
}

TEST(WrapBase64Lines, StopsAtTheFirstNul) {
  EXPECT_EQ(WrapBase64Lines(std::string_view("AB\0CD", 5)), "AB\n");
}

TEST(EncodeBase64, LinesOf64CharactersEachEndedByLf) {
  struct Case {
    std::size_t bytes;
    std::size_t length;
  } cases[] = {{1, 5}, {2, 5}, {3, 5}, {47, 65}, {48, 65}, {49, 70}, {96, 130}, {97, 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
    Bytes in(c.bytes);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::string out = EncodeBase64(in.data(), in.size());
    EXPECT_EQ(out.size(), c.length);
    EXPECT_EQ(out, base64Wrapped(in, 64, "\n"));
  }
  const uint8_t three[] = {1, 2, 3};
  EXPECT_EQ(EncodeBase64(three, 3), "AQID\n");
  EXPECT_EQ(EncodeBase64(nullptr, 0), "");
}

TEST(DecodeBase64Text, AcceptsEveryLineLayout) {
  const Bytes der = certificateDer(makeChain().user.get());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"one line", base64Line(der)},
      {"LF every 64", base64Wrapped(der, 64, "\n")},
      {"CR LF every 64", base64Wrapped(der, 64, "\r\n")},
      {"CR every 64", base64Wrapped(der, 64, "\r")},
      {"LF every 76", base64Wrapped(der, 76, "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeBase64Text(c.text), der);
  }
}

TEST(DecodeBase64Text, ALongTextWithoutLineBreaksIsDecodedWhole) {
  // Far more than 200 lines: a fixed rewrap margin would not hold it.
  Bytes big(30000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(DecodeBase64Text(base64Line(big)), big);
}

TEST(DecodeBase64Text, MalformedTextGivesAShortOrEmptyResult) {
  EXPECT_TRUE(DecodeBase64Text("").empty());
  EXPECT_TRUE(DecodeBase64Text("||||").empty());
  EXPECT_LT(DecodeBase64Text("AQID*AQID").size(), 6u);
}

TEST(EncodeBase64Line, StandardAlphabetAndPaddingOnOneLine) {
  const struct {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{'f'}, "Zg=="},
      {{'f', 'o'}, "Zm8="},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{0xfb, 0xff, 0xbf}, "+/+/"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeBase64Line(c.bytes), c.text) << c.text;
  // 49 bytes: one text, no line break where the lines would end.
  EXPECT_EQ(EncodeBase64Line(Bytes(49, 0)).find('\n'), std::string::npos);
}

TEST(EncodeBase64, IsTheOneLineFormInLinesOf64) {
  for (std::size_t n : {0, 1, 2, 47, 48, 49, 95, 96, 97, 1000}) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(EncodeBase64(b), WrapBase64Lines(EncodeBase64Line(b))) << n << " bytes";
  }
}

TEST(DecodeBase64Strict, TakesOnlyWellFormedBase64BetweenBlanks) {
  const struct {
    const char* name;
    std::string_view text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"two pads", "Zg==", Bytes{'f'}},
      {"one pad", "Zm8=", Bytes{'f', 'o'}},
      {"no pad", "Zm9v", Bytes{'f', 'o', 'o'}},
      {"both extra characters", "+/+/", Bytes{0xfb, 0xff, 0xbf}},
      {"line breaks, blanks and tabs between", " Zm\r\n9v\tZg\n==\n", Bytes{'f', 'o', 'o', 'f'}},
      {"empty", "", std::nullopt},
      {"only blanks", " \r\n", std::nullopt},
      {"not a multiple of four", "Zm9", std::nullopt},
      {"padding missing", "Zg", std::nullopt},
      {"three pads", "Z===", std::nullopt},
      {"padding inside", "Zg==Zg==", std::nullopt},
      {"padding then a character", "Zg=a", std::nullopt},
      {"URL-safe alphabet", "-_-_", std::nullopt},
      {"a foreign character", "Zm9v!AAA", std::nullopt},
      {"a NUL", std::string_view("Zm9v\0AAA", 8), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64Strict(c.text), c.bytes) << c.name;
}

}  // namespace
}  // namespace vt::test
