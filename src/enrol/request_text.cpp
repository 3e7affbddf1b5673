#include "enrol/request_text.h"

#include <memory>
#include <string>

#include "codec/base64.h"
#include "codec/pem.h"
#include "platform/abi.h"
#include "platform/codepage.h"
#include "platform/module_loader.h"

namespace vt {

namespace {
// CryptStringToBinaryW: WCHAR text, DWORD counts, BOOL result, WINAPI.
using CryptStringToBinaryFn = int(VT_STDCALL*)(const char16_t* text, uint32_t length, uint32_t flags,
                                               uint8_t* out, uint32_t* size, uint32_t* skip, uint32_t* usedFlags);
constexpr uint32_t kCryptStringAny = 7;

bool decodeWithCrypt32(CryptStringToBinaryFn decode, std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  uint32_t size = 0;
  uint32_t usedFlags = kCryptStringAny;
  const int first = decode(text.data(), static_cast<uint32_t>(text.size()), kCryptStringAny, nullptr, &size,
                           nullptr, &usedFlags);
  if (!out || capacity < size) {
    capacity = size;
    return false;
  }
  if (!first) return false;
  if (size == 0) return first != 0;
  usedFlags = kCryptStringAny;
  return decode(text.data(), static_cast<uint32_t>(text.size()), kCryptStringAny, out, &capacity, nullptr,
                &usedFlags) != 0;
}

bool decodeOwn(std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  // The request's own characters up to its length (or a NUL within it): a
  // request cut out of a longer text ends where its "||" begins.
  std::string ansi = toThreadAnsi(text.substr(0, text.find(u'\0')));
  StripRequestPem(ansi);
  const uint64_t needed = static_cast<uint64_t>(ansi.size()) * 3 / 4;
  if (needed > UINT32_MAX) return false;
  if (!out || capacity < needed) {
    capacity = static_cast<uint32_t>(needed);
    return false;
  }
  const std::size_t written = DecodeBase64Simple(ansi, std::span<uint8_t>(out, capacity));
  if (written == 0) return false;
  capacity = static_cast<uint32_t>(written);
  return true;
}
}  // namespace

bool DecodeRequestText(ModuleLoader& loader, std::u16string_view text, uint8_t* out, uint32_t& capacity) {
  // A length of 0 would tell CryptStringToBinaryW to read up to a NUL, which
  // a request cut out of a longer text does not have: an empty request is
  // not decoded at all.
  if (text.empty() || text.size() > UINT32_MAX) {
    capacity = 0;
    return false;
  }
  // Looked up at every call; where the system lacks it (always on Linux) the
  // control's own decoder takes its place.
  std::unique_ptr<LoadedModule> crypt32 = loader.load(u"Crypt32.dll");
  void* address = crypt32 ? crypt32->symbol("CryptStringToBinaryW") : nullptr;
  if (address) return decodeWithCrypt32(reinterpret_cast<CryptStringToBinaryFn>(address), text, out, capacity);
  return decodeOwn(text, out, capacity);
}

}  // namespace vt
