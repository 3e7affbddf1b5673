#include "environment.h"

#include <windows.h>

#include "codec/utf8.h"

namespace vtmod::os {
namespace {

std::optional<std::wstring> wideValue(const char* name) {
  const std::wstring wname(name, name + std::char_traits<char>::length(name));
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n <= 1) return std::nullopt;
  std::wstring v(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), v.data(), n);
  if (got == 0 || got >= n) return std::nullopt;
  v.resize(got);
  return v;
}

}  // namespace

std::optional<vt::SecretText> environmentSecret(const char* name) {
  const DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
  if (n == 0) return std::nullopt;
  vt::SecretText v(n);  // room for the terminator
  const DWORD got = GetEnvironmentVariableA(name, v.data(), n);
  if (got >= n) return std::nullopt;
  v.resize(got);
  return v;
}

std::optional<std::string> environmentText(const char* name) {
  const std::optional<std::wstring> w = wideValue(name);
  if (!w) return std::nullopt;
  return vt::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w->data()), w->size()));
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  std::optional<std::wstring> w = wideValue(name);
  if (!w) return std::nullopt;
  return std::filesystem::path(*w);
}

}  // namespace vtmod::os
