#include <windows.h>

#include <algorithm>

#include "admin_settings.h"

namespace vtmod::os {
namespace {

// A REG_SZ value under the settings key; empty when missing or not text.
std::wstring settingValue(const wchar_t* key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t) || bytes > 64 * 1024)
    return {};
  std::wstring v(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, v.data(), &bytes) != ERROR_SUCCESS)
    return {};
  v.resize(wcsnlen(v.data(), std::min<std::size_t>(v.size(), bytes / sizeof(wchar_t))));
  return v;
}

}  // namespace

std::optional<std::string> adminSettingsFile(const AdminSettingsPlace&) { return std::nullopt; }

std::string adminSettingText(const AdminSettingsPlace& place, const wchar_t* name) {
  const std::wstring w = settingValue(place.key, name);
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::filesystem::path adminSettingPath(const AdminSettingsPlace& place, const wchar_t* name) {
  return std::filesystem::path(settingValue(place.key, name));
}

}  // namespace vtmod::os
