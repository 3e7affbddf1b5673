// Strict UTF-8 and UTF-16: every class of malformed input fails, surrogate
// pairs are one character.
#include <gtest/gtest.h>

#include "codec/utf8.h"

namespace vt {
namespace {

struct PairCase {
  const char* name;
  std::string_view utf8;
  std::u16string_view utf16;
};

TEST(Utf8, ValidTextConvertsBothWaysAtEveryLengthBoundary) {
  using namespace std::literals;
  const PairCase cases[] = {
      {"empty", "", u""},
      {"ASCII with a NUL", "a\0b"sv, u"a\0b"sv},
      {"U+007F, the last one-byte", "\x7F", u"\x7F"},
      {"U+0080, the first two-byte", "\xC2\x80", u"\x0080"},
      {"U+07FF, the last two-byte", "\xDF\xBF", u"\x07FF"},
      {"U+0800, the first three-byte", "\xE0\xA0\x80", u"\x0800"},
      {"U+D7FF, just below the surrogates", "\xED\x9F\xBF", u"\xD7FF"},
      {"U+E000, just above the surrogates", "\xEE\x80\x80", u"\xE000"},
      {"U+FFFF, the last three-byte", "\xEF\xBF\xBF", u"\xFFFF"},
      {"U+10000, the first pair", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"U+1F600 between letters", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},
      {"U+10FFFF, the last pair", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", u"\x4E2D\x6587"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ToUtf16(c.utf8), std::u16string(c.utf16));
    EXPECT_EQ(utf16ToUtf8(c.utf16), std::string(c.utf8));
    // Into a caller's buffer: exactly the text and its NUL fit; one byte less
    // is refused, the text never cut.
    std::string buffer(c.utf8.size() + 1, '\xAA');
    std::size_t length = 99;
    ASSERT_TRUE(utf16ToUtf8(c.utf16, buffer.data(), buffer.size(), length));
    EXPECT_EQ(length, c.utf8.size());
    EXPECT_EQ(std::string_view(buffer.data(), length), c.utf8);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_FALSE(utf16ToUtf8(c.utf16, buffer.data(), buffer.size() - 1, length));
  }
}

TEST(Utf8, EveryClassOfMalformedUtf8Fails) {
  const struct {
    const char* name;
    std::string_view bytes;
  } cases[] = {
      {"a lone continuation byte", "\x80"},
      {"the last continuation byte", "a\xBFz"},
      {"a two-byte lead at the end", "a\xC3"},
      {"a three-byte sequence cut after two", "\xE2\x82"},
      {"a four-byte sequence cut after three", "\xF0\x9F\x98"},
      {"a lead followed by ASCII", "\xC3\x28"},
      {"a lead followed by another lead", "\xE2\xE2\x82\xAC"},
      {"overlong '/' in two bytes (C0)", "\xC0\xAF"},
      {"overlong U+007F in two bytes (C1)", "\xC1\xBF"},
      {"overlong '/' in three bytes", "\xE0\x80\xAF"},
      {"overlong U+07FF in three bytes", "\xE0\x9F\xBF"},
      {"overlong '/' in four bytes", "\xF0\x80\x80\xAF"},
      {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF"},
      {"an encoded high surrogate", "\xED\xA0\x80"},
      {"an encoded low surrogate", "\xED\xBF\xBF"},
      {"an encoded surrogate pair (CESU-8)", "\xED\xA0\xBD\xED\xB8\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead F8 (five bytes)", "\xF8\x88\x80\x80\x80"},
      {"lead FE", "\xFE"},
      {"lead FF", "\xFF"},
      {"good text, then one bad byte", "Program Files\\\x80.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ToUtf16(c.bytes), std::nullopt);
  }
}

TEST(Utf8, LoneSurrogatesInUtf16Fail) {
  const struct {
    const char* name;
    std::u16string_view units;
  } cases[] = {
      {"a high surrogate at the end", u"ab\xD800"},
      {"a high surrogate before a letter", u"\xD83Dx"},
      {"two high surrogates", u"\xD800\xD800\xDC00"},
      {"a low surrogate alone", u"\xDC00"},
      {"a pair the wrong way round", u"\xDE00\xD83D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16ToUtf8(c.units), std::nullopt);
    char buffer[16];
    std::size_t length = 0;
    EXPECT_FALSE(utf16ToUtf8(c.units, buffer, sizeof buffer, length));
  }
}

// The one-character steps that other readers (the origin check, the native
// host) build on: each moves past exactly one character, and a fault leaves
// the position where it was.
TEST(Utf8, StepsMoveOneCharacterAndStayPutAtAFault) {
  using namespace std::literals;
  const struct {
    const char* name;
    std::string_view utf8;
    std::u16string_view utf16;
    std::u32string points;   // read before the end or the fault
    std::size_t stop8, stop16;  // where each stepper stands then
  } cases[] = {
      {"ASCII, two, three and four bytes", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91"sv,
       u"a\u00E9\u4E2D\xD83D\xDD11"sv, U"a\u00E9\u4E2D\U0001F511", 10, 5},
      {"a NUL is a character", "\0z"sv, u"\0z"sv, U"\0z"s, 2, 2},
      {"a fault after one character", "a\xC3("sv, u"a\xD800("sv, U"a", 1, 1},
      {"a cut-off sequence at the end", "ab\xF0\x9F\x94"sv, u"ab\xD83D"sv, U"ab", 2, 2},
      {"a fault first", "\x80" "a"sv, u"\xDC00" "a"sv, U"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u32string got;
    std::size_t at = 0;
    char32_t cp;
    while (nextUtf8(c.utf8, at, cp)) got.push_back(cp);
    EXPECT_EQ(got, c.points);
    EXPECT_EQ(at, c.stop8);
    got.clear();
    at = 0;
    while (nextUtf16(c.utf16, at, cp)) got.push_back(cp);
    EXPECT_EQ(got, c.points);
    EXPECT_EQ(at, c.stop16);
  }
}

}  // namespace
}  // namespace vt
