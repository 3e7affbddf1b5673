/*
 * Builds a dialog in memory as one growing run of 16-bit words. The header call lays down the
 * fixed fields, title and font, and each item call then appends its own block, so the order of
 * calls is the order in the template. The header's item count must match the item calls that
 * follow.
 */
#include "codec/dialog_template.h"

#include "codec/utf8.h"

namespace vt {

namespace {
constexpr uint32_t kChildVisible = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
constexpr uint16_t kNone = 0;
constexpr uint16_t kClassFollows = 0xFFFF;
}  // namespace

std::u16string DialogTemplate::utf16(std::string_view utf8) {
  std::u16string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c = 0;
    if (!nextUtf8(utf8, at, c)) {
      c = 0xFFFD;
      // A failed read leaves the position unmoved, so without this step the loop would never end.
      // E2 82 41 becomes U+FFFD, U+FFFD, "A".
      ++at;
    }
    appendUtf16(c, out);
  }
  return out;
}

void DialogTemplate::text(std::string_view utf8) {
  for (char16_t c : utf16(utf8)) put16(static_cast<uint16_t>(c));
  put16(0);
}

void DialogTemplate::dialog(uint32_t style, uint32_t exStyle, int16_t cx, int16_t cy, std::string_view title,
                            uint16_t items) {
  put32(style), put32(exStyle);
  put16(items), put16(0), put16(0), put16(static_cast<uint16_t>(cx)), put16(static_cast<uint16_t>(cy));
  put16(kNone), put16(kNone);  // no menu, the standard class
  text(title);
  put16(9), text("MS Shell Dlg");  // DS_SETFONT
}

void DialogTemplate::item(Kind kind, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
                          std::string_view title) {
  // 33 words are 66 bytes; the padding word brings the item to byte 68.
  if (words_.size() % 2) put16(0);  // each item starts on a 32-bit boundary
  put32(style | kChildVisible), put32(0);
  put16(static_cast<uint16_t>(x)), put16(static_cast<uint16_t>(y)), put16(static_cast<uint16_t>(cx)),
      put16(static_cast<uint16_t>(cy));
  put16(id);
  put16(kClassFollows), put16(static_cast<uint16_t>(kind));
  text(title);
  put16(kNone);  // no creation data
}

}  // namespace vt
