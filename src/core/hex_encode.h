// Bytes as upper-case hexadecimal UTF-16 text, two characters per byte, high
// nibble first: the form in which binary values reach the script.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// Writes exactly 2 * count characters to `out`; no terminator.
inline void hexEncode(const uint8_t* bytes, std::size_t count, char16_t* out) noexcept {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
}

}  // namespace vt
