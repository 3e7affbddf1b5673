// UTF-8 and UTF-16, strictly. A malformed sequence (a stray or missing
// continuation byte, a cut-off sequence, an overlong form, an encoded
// surrogate, a value past U+10FFFF) or a lone surrogate fails the whole
// conversion: nothing is guessed, so a path or a name is never silently
// something else.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// One character of UTF-8 at text[at]: its code point, with `at` moved past
// it; false (and `at` left where it was) for a malformed sequence. The
// converters below and every other reader of UTF-8 step with it.
bool nextUtf8(std::string_view text, std::size_t& at, char32_t& codePoint);
// The same for UTF-16: false for a lone surrogate.
bool nextUtf16(std::u16string_view text, std::size_t& at, char32_t& codePoint);
// The UTF-8 form of a Unicode scalar value (at most U+10FFFF, not a
// surrogate), appended to `out`.
void appendUtf8(char32_t codePoint, std::string& out);
// Its UTF-16 form (a surrogate pair from U+10000), appended to `out`: a
// std::u16string or a wiping SecretWide.
template <class Units>
void appendUtf16(char32_t codePoint, Units& out) {
  if (codePoint >= 0x10000) {
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(codePoint));
  }
}

std::optional<std::u16string> utf8ToUtf16(std::string_view text);
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

// The same into the caller's `capacity` bytes at `out`, a NUL after it, and
// its length in bytes (the NUL not counted): nothing allocated. False for
// malformed text or one that does not fit with its NUL, which is never cut.
bool utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity, std::size_t& length) noexcept;

// The same into `out`; false (and `out` empty) for malformed text.
inline bool utf16ToUtf8(std::u16string_view text, std::string& out) {
  std::optional<std::string> converted = utf16ToUtf8(text);
  out = converted ? std::move(*converted) : std::string();
  return converted.has_value();
}

}  // namespace vt
