// UTF-8 and UTF-16 between the browser's JSON and the control's BSTRs.
#include <gtest/gtest.h>

#include "host/native/utf.h"

namespace vt::native {
namespace {

struct Pair {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};
void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

class UtfRoundTrip : public ::testing::TestWithParam<Pair> {};

TEST_P(UtfRoundTrip, BothWays) {
  const Pair& p = GetParam();
  SecretWide wide;
  ASSERT_TRUE(utf8ToUtf16(p.utf8, wide));
  EXPECT_EQ(std::u16string(wide.c_str(), wide.size()), p.utf16);
  EXPECT_EQ(utf16ToUtf8(p.utf16), p.utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, UtfRoundTrip,
                         ::testing::Values(Pair{"ascii", "SN-1", u"SN-1"}, Pair{"empty", "", u""},
                                           Pair{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                                           Pair{"two_bytes", "\xC3\xA9", u"\u00E9"},
                                           Pair{"three_bytes", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
                                           Pair{"four_bytes", "\xF0\x9F\x94\x91", u"\U0001F511"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf, MalformedUtf8IsRefused) {
  const std::string bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                             "\xE4\xB8",  "\x80",         "a\xFF"};
  for (const std::string& b : bad) {
    SecretWide wide;
    EXPECT_FALSE(utf8ToUtf16(b, wide)) << testing::PrintToString(b);
  }
}

TEST(Utf, AnUnpairedSurrogateBecomesTheReplacementCharacter) {
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vt::native
