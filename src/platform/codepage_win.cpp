// Code pages on Windows: CP_ACP into fixed buffers, CP_THREAD_ACP into strings.
#include <windows.h>

#include <cstring>

#include "platform/codepage.h"

namespace vt {

namespace {
const wchar_t* wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

std::string to8(UINT codePage, std::u16string_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, wide(text.data()), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, wide(text.data()), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// Into a SecretText or SecretWide: measured, then converted in place.
template <class Out>
void to8Into(UINT codePage, std::u16string_view text, Out& out) {
  if (text.empty()) return;
  const int n = WideCharToMultiByte(codePage, 0, wide(text.data()), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(codePage, 0, wide(text.data()), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
}

template <class Out>
void from8Into(UINT codePage, const char* text, std::size_t length, Out& out) {
  if (length == 0) return;
  const int n = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(out.data()), n);
}

std::u16string from8(UINT codePage, const char* text, std::size_t length) {
  if (length == 0) return {};
  const int n = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
  std::u16string out(n > 0 ? static_cast<std::size_t>(n) : 0, u'\0');
  if (n > 0)
    MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}
}  // namespace

bool toAnsiFixed(std::u16string_view text, char* buffer, std::size_t size) noexcept {
  if (size == 0) return false;
  // As WideCharToMultiByte with a length of -1: up to the first NUL.
  text = text.substr(0, text.find(u'\0'));
  std::memset(buffer, 0, size);
  // Measure first: WideCharToMultiByte into a short buffer would fill it
  // without a terminator.
  const int needed = text.empty() ? 0
                                  : WideCharToMultiByte(CP_ACP, 0, wide(text.data()), static_cast<int>(text.size()),
                                                        nullptr, 0, nullptr, nullptr);
  if (needed < 0 || static_cast<std::size_t>(needed) + 1 > size) return false;
  if (needed > 0)
    WideCharToMultiByte(CP_ACP, 0, wide(text.data()), static_cast<int>(text.size()), buffer, needed, nullptr,
                        nullptr);
  return true;
}

std::string toThreadAnsi(std::u16string_view text) { return to8(CP_THREAD_ACP, text); }
std::u16string fromThreadAnsi(const char* text, std::size_t length) { return from8(CP_THREAD_ACP, text, length); }
std::string toSystemAnsi(std::u16string_view text) { return to8(CP_ACP, text); }
std::u16string fromSystemAnsi(std::string_view text) { return from8(CP_ACP, text.data(), text.size()); }

SecretText toThreadAnsiSecret(std::u16string_view text) {
  SecretText out;
  to8Into(CP_THREAD_ACP, text, out);
  return out;
}

SecretWide fromThreadAnsiSecret(std::string_view text) {
  SecretWide out;
  from8Into(CP_THREAD_ACP, text.data(), text.size(), out);
  return out;
}

bool setAnsiCharset(const char*) noexcept { return false; }

}  // namespace vt
