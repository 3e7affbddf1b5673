// Linux BSTR with the OLE layout: a 32-bit byte length, the UTF-16 units, a NUL.
#include <cstdlib>
#include <cstring>

#include "platform/bstr.h"

namespace vt {

Bstr allocBstr(const char16_t* text, uint32_t length) noexcept {
  if (length > (UINT32_MAX - 8) / 2) return nullptr;
  const uint32_t byteLength = length * 2;
  auto* block = static_cast<unsigned char*>(std::malloc(4 + std::size_t(byteLength) + 2));
  if (!block) return nullptr;
  std::memcpy(block, &byteLength, 4);
  auto* units = reinterpret_cast<char16_t*>(block + 4);
  if (text)
    std::memcpy(units, text, byteLength);
  else
    std::memset(units, 0, byteLength);
  units[length] = u'\0';
  return units;
}

uint32_t bstrLength(BstrIn b) noexcept {
  if (!b) return 0;
  uint32_t byteLength;
  std::memcpy(&byteLength, reinterpret_cast<const unsigned char*>(b) - 4, 4);
  return byteLength / 2;
}

void freeBstr(Bstr b) noexcept {
  if (b) std::free(reinterpret_cast<unsigned char*>(b) - 4);
}

}  // namespace vt
