// Text arguments that modules take in fixed 8-bit buffers (key serial
// numbers and media IDs in 128 bytes, DNs in 2,600), converted in the system
// ANSI code page with their NUL.
#pragma once
#include <cstddef>
#include <string_view>

#include "core/status.h"
#include "platform/codepage.h"

namespace vt {

constexpr std::size_t kSerialBufferBytes = 128;

// A text that does not fit with its NUL is refused with -10003 rather than
// handed on cut or unterminated; the buffer is then left zeroed.
inline StatusCode toFixedAnsi(std::u16string_view text, char* buffer, std::size_t size) noexcept {
  return toAnsiFixed(text, buffer, size) ? status::kOk : status::kBadParameter;
}

}  // namespace vt
