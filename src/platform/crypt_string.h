// The system's request-text decoder, CryptStringToBinaryW of Crypt32, found
// through a module loader at every use: where the system lacks it (always on
// Linux) the caller decodes by itself.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/abi.h"
#include "platform/module_loader.h"

namespace vt {

class CryptStringDecoder {
 public:
  // WCHAR text, DWORD counts, BOOL result, WINAPI.
  using Fn = int(VT_STDCALL*)(const char16_t* text, uint32_t length, uint32_t flags, uint8_t* out, uint32_t* size,
                              uint32_t* skip, uint32_t* usedFlags);
  static constexpr uint32_t kAny = 7;  // CRYPT_STRING_ANY

  // Loads "Crypt32.dll" and looks the export up; the module is freed when
  // the decoder goes.
  explicit CryptStringDecoder(ModuleLoader& loader);
  bool available() const noexcept { return fn_ != nullptr; }
  // One call with CRYPT_STRING_ANY, no skip count; `usedFlags` goes in as
  // CRYPT_STRING_ANY. Only when available().
  bool decode(const char16_t* text, uint32_t length, uint8_t* out, uint32_t* size) const noexcept;

 private:
  std::unique_ptr<LoadedModule> module_;
  Fn fn_ = nullptr;
};

}  // namespace vt
