// Text arguments that modules take in fixed 8-bit buffers (key serial
// numbers and media IDs in 128 bytes, DNs in 2,600), converted in the system
// ANSI code page with their NUL.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/status.h"
#include "platform/codepage.h"

namespace vt {

// A zeroed buffer of `Bytes` that a text is fitted into. A text that does
// not fit with its NUL is refused with -10003 rather than handed on cut or
// unterminated; the buffer is then left zeroed.
template <std::size_t Bytes>
class FixedAnsi {
 public:
  StatusCode fit(std::u16string_view text) noexcept {
    return toAnsiFixed(text, buffer_, Bytes) ? status::kOk : status::kBadParameter;
  }
  const char* c_str() const noexcept { return buffer_; }
  // The bytes before the first NUL, never past the buffer.
  std::size_t length() const noexcept { return strnlen(buffer_, Bytes); }

 private:
  char buffer_[Bytes] = {};
};

using SerialText = FixedAnsi<128>;  // a key serial number or media ID
using DnText = FixedAnsi<2600>;     // a certificate DN

}  // namespace vt
