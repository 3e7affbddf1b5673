// Hexadecimal digits, byte strings and numbers, in both letter cases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// 0-15 for 0-9, a-f, A-F; -1 for anything else.
constexpr int hexDigitValue(char32_t c) noexcept {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// Two digits per byte, high nibble first, nothing between them; nullopt for
// an odd length or any other character.
std::optional<std::vector<uint8_t>> fromHex(std::string_view hex);

// 1 to `maxDigits` digits (at most 8) as a number; false for none, more,
// or any other character.
template <class Char>
bool parseHexNumber(std::basic_string_view<Char> digits, std::size_t maxDigits, uint32_t& value) noexcept {
  if (digits.empty() || digits.size() > maxDigits || maxDigits > 8) return false;
  uint32_t v = 0;
  for (Char c : digits) {
    const int d = hexDigitValue(static_cast<char32_t>(c));
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

// Lower-case text, two characters per byte (the software key's records).
std::string toHex(const uint8_t* bytes, std::size_t count);
inline std::string toHex(const std::vector<uint8_t>& b) { return toHex(b.data(), b.size()); }

// Upper-case UTF-16 text, the form in which binary values reach the
// script: exactly 2 * count characters to `out`, no terminator.
inline void hexEncode(const uint8_t* bytes, std::size_t count, char16_t* out) noexcept {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
}

}  // namespace vt
