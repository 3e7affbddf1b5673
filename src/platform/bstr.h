// BSTR: the script's strings. On Windows the real OLE Automation BSTR; on
// Linux one of our own with the same layout (a 32-bit byte length in front of
// the UTF-16 units, a NUL behind them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace vt {

using Bstr = char16_t*;            // what an [out] BSTR* receives
using BstrIn = const char16_t*;    // an [in] BSTR, possibly null

Bstr allocBstr(const char16_t* text, uint32_t length) noexcept;  // SysAllocStringLen
inline Bstr allocBstr(std::u16string_view text) noexcept {
  return allocBstr(text.data(), static_cast<uint32_t>(text.size()));
}
uint32_t bstrLength(BstrIn b) noexcept;                          // SysStringLen; 0 for null
void freeBstr(Bstr b) noexcept;                                  // SysFreeString

// The BSTR's characters over its whole length (embedded NULs kept).
inline std::u16string bstrWhole(BstrIn b) { return b ? std::u16string(b, bstrLength(b)) : std::u16string(); }
// The BSTR's characters up to its first NUL.
inline std::u16string bstrToNul(BstrIn b) { return b ? std::u16string(b) : std::u16string(); }
// The same, straight into a secret (a PIN): no ordinary string ever holds it.
inline SecretWide bstrSecret(BstrIn b) {
  SecretWide s;
  if (b) s.assign(b, std::char_traits<char16_t>::length(b));
  return s;
}

// A BSTR of a secret, for handing a PIN on; free it with freeSecretBstr,
// which wipes it first. Null when it cannot be allocated.
inline Bstr allocSecretBstr(const SecretWide& s) noexcept {
  return s.size() > UINT32_MAX ? nullptr : allocBstr(s.c_str(), static_cast<uint32_t>(s.size()));
}
inline void freeSecretBstr(Bstr b) noexcept {
  if (b) OPENSSL_cleanse(b, std::size_t(bstrLength(b)) * 2);
  freeBstr(b);
}

// Owner for a BSTR the caller has not handed on yet.
class BstrOwner {
 public:
  BstrOwner() = default;
  explicit BstrOwner(Bstr b) : b_(b) {}
  BstrOwner(const BstrOwner&) = delete;
  BstrOwner& operator=(const BstrOwner&) = delete;
  BstrOwner(BstrOwner&& o) noexcept : b_(o.release()) {}
  BstrOwner& operator=(BstrOwner&& o) noexcept { reset(o.release()); return *this; }
  ~BstrOwner() { reset(); }
  Bstr get() const { return b_; }
  Bstr* out() { reset(); return &b_; }
  Bstr release() { Bstr b = b_; b_ = nullptr; return b; }
  void reset(Bstr b = nullptr) { if (b_) freeBstr(b_); b_ = b; }
  std::u16string str() const { return bstrWhole(b_); }
 private:
  Bstr b_ = nullptr;
};

}  // namespace vt
