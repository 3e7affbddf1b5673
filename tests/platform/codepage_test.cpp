// UTF-16 to and from the ANSI code pages, and the fixed-buffer rule.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

TEST(Codepage, AsciiRoundTrips) {
  EXPECT_EQ(toThreadAnsi(u"SN-01|x"), "SN-01|x");
  EXPECT_EQ(fromThreadAnsi("SN-01|x"), u"SN-01|x");
  EXPECT_EQ(fromThreadAnsi("", 0), u"");
}

TEST(Codepage, FixedBufferTakesTheTextAndItsTerminatorOrNothing) {
  struct Case {
    const char* name;
    std::u16string text;
    std::size_t size;
    bool fits;
  };
  const Case cases[] = {
      {"127 bytes and the NUL fill 128", std::u16string(127, u'a'), 128, true},
      {"128 bytes do not fit 128", std::u16string(128, u'a'), 128, false},
      {"empty", u"", 128, true},
      {"stops at an embedded NUL", std::u16string(u"ab\0cdefgh", 9), 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[256];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(toAnsiFixed(c.text, buffer, c.size), c.fits);
    if (!c.fits) {
      EXPECT_EQ(buffer[0], '\0') << "nothing cut is left behind";
    } else {
      EXPECT_EQ(std::strlen(buffer), std::min(c.text.size(), c.text.find(u'\0')));
    }
    for (std::size_t i = std::strlen(buffer); i < c.size; ++i) ASSERT_EQ(buffer[i], '\0') << "zero-filled";
  }
}

// Double-byte text: GBK on Linux (settable), code page 936 under Wine when
// it runs with a zh_CN locale. Elsewhere the case is skipped.
TEST(Codepage, DoubleByteText) {
  const std::u16string chinese = u"\u4E2D\u6587";  // 中文
  if (!setAnsiCharset("GBK") && toThreadAnsi(chinese) != "\xD6\xD0\xCE\xC4") GTEST_SKIP() << "no GBK here";
  EXPECT_EQ(toThreadAnsi(chinese), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(fromThreadAnsi("\xD6\xD0\xCE\xC4"), chinese);
  char buffer[5];
  EXPECT_FALSE(toAnsiFixed(chinese, buffer, 4)) << "4 bytes and a NUL do not fit 4";
  EXPECT_TRUE(toAnsiFixed(chinese, buffer, 5));
  EXPECT_STREQ(buffer, "\xD6\xD0\xCE\xC4");
  setAnsiCharset("UTF-8");
}

}  // namespace
}  // namespace vt
