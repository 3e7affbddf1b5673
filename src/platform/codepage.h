// UTF-16 to and from 8-bit text in the ANSI code pages. Windows: the system
// ANSI code page (CP_ACP) for fixed buffers and the calling thread's
// (CP_THREAD_ACP) for growable strings. Linux: iconv with one process-wide
// charset, UTF-8 unless set otherwise.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace vt {

// Converts `text` and its terminator into the system ANSI code page, into a
// buffer of `size` bytes that is zeroed first. Returns false, leaving the
// buffer zeroed, when the converted text with its NUL does not fit.
bool toAnsiFixed(std::u16string_view text, char* buffer, std::size_t size) noexcept;

// Into the calling thread's ANSI code page, any length.
std::string toThreadAnsi(std::u16string_view text);
// From the calling thread's ANSI code page: `length` bytes of `text`.
std::u16string fromThreadAnsi(const char* text, std::size_t length);
inline std::u16string fromThreadAnsi(std::string_view text) { return fromThreadAnsi(text.data(), text.size()); }
// From the system ANSI code page.
std::u16string fromSystemAnsi(std::string_view text);
std::string toSystemAnsi(std::u16string_view text);

// The thread ANSI conversions for secrets (PINs): converted straight into
// the secret type, never through an ordinary string.
SecretText toThreadAnsiSecret(std::u16string_view text);
SecretWide fromThreadAnsiSecret(std::string_view text);

// Linux: sets the process-wide charset ("UTF-8", "GBK"), for tests of
// double-byte text. Windows: the code pages come from the system; false.
bool setAnsiCharset(const char* name) noexcept;

}  // namespace vt
