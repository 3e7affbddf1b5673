// PKCS#10 request text (PEM with any header, or bare base64) to DER bytes.
#pragma once
#include <cstdint>
#include <string_view>

namespace vt {

class ModuleLoader;

// Decodes with the system's CryptStringToBinaryW (CRYPT_STRING_ANY) when
// "Crypt32.dll" offers it, with the control's own PEM stripping and decoder
// otherwise. Called twice: without `out` to learn the size in `capacity`
// (0 means the text cannot be decoded), then with a buffer of that size;
// returns true when bytes were decoded, `capacity` then holding their count.
// False with `capacity` set to the size needed when `out` is null or short.
bool DecodeRequestText(ModuleLoader& loader, std::u16string_view text, uint8_t* out, uint32_t& capacity);

}  // namespace vt
