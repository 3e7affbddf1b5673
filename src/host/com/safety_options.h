// IObjectSafety's option rules, apart from COM so that they are tested
// directly. The object supports INTERFACESAFE_FOR_UNTRUSTED_CALLER (0x1) and
// INTERFACESAFE_FOR_UNTRUSTED_DATA (0x2) on every interface it answers.
#pragma once
#include <cstdint>

namespace vt {

constexpr uint32_t kSupportedSafetyOptions = 0x3;

// SetInterfaceSafetyOptions: false (E_FAIL, nothing changed) when the mask
// names an unsupported option; otherwise only the masked bits change.
inline bool applySafetyOptions(uint32_t& current, uint32_t mask, uint32_t enabled) noexcept {
  if (mask & ~kSupportedSafetyOptions) return false;
  current = (current & ~mask) | (enabled & mask);
  return true;
}

}  // namespace vt
