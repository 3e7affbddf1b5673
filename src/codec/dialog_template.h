// A dialog laid out in memory as DialogBoxIndirect reads it (a DLGTEMPLATE
// and its DLGITEMTEMPLATEs: 16-bit words, each item on a 32-bit boundary,
// "MS Shell Dlg" 9 pt for DS_SETFONT), so that a dialog of ours ships no
// resources. Pure: the styles are the caller's; the texts are UTF-8,
// converted here. Shared by the PIN dialog and the consent dialog.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class DialogTemplate {
 public:
  // The predefined window classes an item may be of.
  enum class Kind : uint16_t { Button = 0x0080, Edit = 0x0081, Static = 0x0082 };

  // The dialog's own header: first, once, with the number of items to come.
  void dialog(uint32_t style, uint32_t exStyle, int16_t cx, int16_t cy, std::string_view title, uint16_t items);
  // One item; it is always a visible child (WS_CHILD | WS_VISIBLE are added).
  void item(Kind kind, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
            std::string_view title);

  // What DialogBoxIndirectParamW takes, as its DLGTEMPLATE pointer.
  const void* data() const { return words_.data(); }
  const std::vector<uint16_t>& words() const { return words_; }

  // UTF-8 as UTF-16 for a window's text; a malformed byte shows as U+FFFD
  // rather than cutting the text short.
  static std::u16string utf16(std::string_view utf8);

 private:
  void put16(uint16_t w) { words_.push_back(w); }
  void put32(uint32_t d) { put16(static_cast<uint16_t>(d & 0xffff)), put16(static_cast<uint16_t>(d >> 16)); }
  void text(std::string_view utf8);
  std::vector<uint16_t> words_;
};

}  // namespace vt
