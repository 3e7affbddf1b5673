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

std::optional<std::u16string> utf8ToUtf16(std::string_view text);
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

// The same into `out`; false (and `out` empty) for malformed text.
inline bool utf16ToUtf8(std::u16string_view text, std::string& out) {
  std::optional<std::string> converted = utf16ToUtf8(text);
  out = converted ? std::move(*converted) : std::string();
  return converted.has_value();
}

}  // namespace vt
