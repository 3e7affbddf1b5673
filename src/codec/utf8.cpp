#include "codec/utf8.h"

namespace vt {

bool nextUtf8(std::string_view text, std::size_t& at, char32_t& codePoint) {
  if (at >= text.size()) return false;
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t n;
  char32_t cp, min;
  if (lead < 0x80) n = 1, cp = lead, min = 0;
  else if (lead >= 0xC2 && lead <= 0xDF) n = 2, cp = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, cp = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, cp = lead & 0x07, min = 0x10000;
  else return false;  // a continuation byte, C0/C1 (always overlong) or F5-FF
  if (text.size() - at < n) return false;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  codePoint = cp;
  at += n;
  return true;
}

bool nextUtf16(std::u16string_view text, std::size_t& at, char32_t& codePoint) {
  if (at >= text.size()) return false;
  const char32_t c = text[at];
  if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate with no high one before it
  if (c < 0xD800 || c > 0xDBFF) {
    codePoint = c;
    at += 1;
    return true;
  }
  if (at + 1 == text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) return false;
  codePoint = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  at += 2;
  return true;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {
bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool isAscii(char16_t c) { return c < 0x80; }

// Either way: a run of ASCII is copied at once (most texts, requests and
// certificates in base64, are nothing else), anything else goes character by
// character; the first malformed one fails the whole text.
template <class Out, class Text, class Next, class Append>
std::optional<Out> convert(Text text, Next next, Append append) {
  Out out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && isAscii(text[end])) ++end;
    if (end > i) {
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      for (std::size_t k = i; k < end; ++k) out[at + k - i] = static_cast<typename Out::value_type>(text[k]);
      i = end;
      continue;
    }
    char32_t cp;
    if (!next(text, i, cp)) return std::nullopt;
    append(cp, out);
  }
  return out;
}
}  // namespace

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
  return convert<std::u16string>(text, nextUtf8, appendUtf16<std::u16string>);
}

std::optional<std::string> utf16ToUtf8(std::u16string_view text) {
  return convert<std::string>(text, nextUtf16, appendUtf8);
}

bool utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity, std::size_t& length) noexcept {
  length = 0;
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (isAscii(text[at])) {
      if (n + 1 >= capacity) return false;
      out[n++] = static_cast<char>(text[at++]);
      continue;
    }
    char32_t c;
    if (!nextUtf16(text, at, c)) return false;
    const std::size_t bytes = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (n + bytes >= capacity) return false;
    if (bytes == 2) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
    } else if (bytes == 3) {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  if (capacity == 0) return false;
  out[n] = '\0';
  length = n;
  return true;
}

}  // namespace vt
