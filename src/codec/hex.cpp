#include "codec/hex.h"

namespace vt {

std::optional<std::vector<uint8_t>> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::vector<uint8_t> b(hex.size() / 2);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const int hi = hexDigitValue(static_cast<unsigned char>(hex[2 * i]));
    const int lo = hexDigitValue(static_cast<unsigned char>(hex[2 * i + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return b;
}

std::string toHex(const uint8_t* bytes, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

}  // namespace vt
