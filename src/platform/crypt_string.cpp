#include "platform/crypt_string.h"

namespace vt {

CryptStringDecoder::CryptStringDecoder(ModuleLoader& loader) : module_(loader.loadSystem(u"Crypt32.dll")) {
  if (module_) fn_ = reinterpret_cast<Fn>(module_->symbol("CryptStringToBinaryW"));
}

bool CryptStringDecoder::decode(const char16_t* text, uint32_t length, uint8_t* out, uint32_t* size) const noexcept {
  uint32_t usedFlags = kAny;
  return fn_(text, length, kAny, out, size, nullptr, &usedFlags) != 0;
}

}  // namespace vt
