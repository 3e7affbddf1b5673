// The in-memory dialog as DialogBoxIndirect reads it: where each part of
// the header and of every item lies, and the texts as the window shows them.
#include "codec/dialog_template.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::u16string wordsAsText(const std::vector<uint16_t>& w, std::size_t from, std::size_t n) {
  return std::u16string(w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(from + n));
}

TEST(DialogTemplate, HeaderAndItemsLieWhereTheSystemReadsThem) {
  DialogTemplate t;
  t.dialog(0x80C800C0u, 0x8u, 250, 114, "Vartok", 2);
  t.item(DialogTemplate::Kind::Static, 0x80u, 7, 8, 236, 50, 1001, "Hi");
  t.item(DialogTemplate::Kind::Button, 0x1u, -1, 2, 50, 14, 1, "");
  const std::vector<uint16_t>& w = t.words();
  // style, extended style, item count, x, y, cx, cy, menu, class
  const std::vector<uint16_t> header = {0x00C0, 0x80C8, 0x8, 0, 2, 0, 0, 250, 114, 0, 0};
  ASSERT_GE(w.size(), header.size());
  EXPECT_EQ(std::vector<uint16_t>(w.begin(), w.begin() + 11), header);
  EXPECT_EQ(wordsAsText(w, 11, 7), std::u16string(u"Vartok\0", 7));
  EXPECT_EQ(w[18], 9);  // the font's points, then its name
  EXPECT_EQ(wordsAsText(w, 19, 13), std::u16string(u"MS Shell Dlg\0", 13));

  struct Item {
    const char* what;
    uint32_t style;
    std::vector<uint16_t> place;  // x, y, cx, cy, id, 0xFFFF, class
    std::u16string title;
  };
  const Item items[] = {
      {"the static text", 0x50000080u, {7, 8, 236, 50, 1001, 0xFFFF, 0x0082}, std::u16string(u"Hi\0", 3)},
      {"the button", 0x50000001u, {0xFFFF, 2, 50, 14, 1, 0xFFFF, 0x0080}, std::u16string(u"\0", 1)},
  };
  std::size_t at = 32;  // past the header's words
  for (const Item& item : items) {
    at += at % 2;  // every item on a 32-bit boundary
    ASSERT_LE(at + 11 + item.title.size(), w.size()) << item.what;
    EXPECT_EQ(w[at] | (uint32_t{w[at + 1]} << 16), item.style) << item.what << ": a visible child";
    EXPECT_EQ(w[at + 2] | (uint32_t{w[at + 3]} << 16), 0u) << item.what;
    EXPECT_EQ(std::vector<uint16_t>(w.begin() + static_cast<long>(at + 4), w.begin() + static_cast<long>(at + 11)),
              item.place)
        << item.what;
    EXPECT_EQ(wordsAsText(w, at + 11, item.title.size()), item.title) << item.what;
    at += 11 + item.title.size();
    EXPECT_EQ(w[at], 0) << item.what << ": no creation data";
    ++at;
  }
  EXPECT_EQ(at, w.size());
}

TEST(DialogTemplate, TextsShowAsTheyAreAndABrokenByteAsAReplacement) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string shown;
  } cases[] = {
      {"plain", "Allow once", u"Allow once"},
      {"Chinese", "\xE6\x8B\x92\xE7\xBB\x9D", u"\u62D2\u7EDD"},
      {"beyond the BMP", "\xF0\x9F\x94\x91", u"\U0001F511"},
      {"a stray byte keeps the rest", "a\xFF" "b", u"a\uFFFDb"},
      {"a cut-off sequence at the end", "key\xE6\x8B", u"key\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(DialogTemplate::utf16(c.utf8), c.shown) << c.what;
}

}  // namespace
}  // namespace vt
