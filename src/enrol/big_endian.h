// Unsigned integers as big-endian bytes: the random number of a signature
// request, length prefixes and the RSA exponent.
#pragma once
#include <cstdint>

namespace vt {

// The `count` low-order bytes of `value`, most significant first (count 1-4).
inline void PutBigEndian(uint32_t value, int count, uint8_t* out) noexcept {
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((value >> (8 * (count - 1 - i))) & 0xFF);
}

}  // namespace vt
