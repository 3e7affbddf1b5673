// The PKCS#11 key's OS seam on Windows.
#include <windows.h>

#include <algorithm>
#include <string>

#include "p11key_os.h"

namespace p11key::os {
namespace {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Orvane\\VtP11Key";

// A REG_SZ value under the settings key; empty when missing or not text.
std::wstring settingValue(const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t) || bytes > 64 * 1024)
    return {};
  std::wstring v(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, v.data(), &bytes) !=
      ERROR_SUCCESS)
    return {};
  v.resize(wcsnlen(v.data(), std::min<std::size_t>(v.size(), bytes / sizeof(wchar_t))));
  return v;
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path) {
  if (!path.is_absolute()) return nullptr;  // never the loader's search path
  // Its own dependencies are looked for beside it first, as a vendor's DLL expects.
  HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return h ? std::unique_ptr<SharedLibrary>(new SharedLibrary(h)) : nullptr;
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

Settings adminSettings() {
  Settings s;
  s.library = std::filesystem::path(settingValue(L"Library"));
  s.tokenLabel = utf8(settingValue(L"TokenLabel"));
  s.initArgs = utf8(settingValue(L"InitArgs"));
  const std::string slot = utf8(settingValue(L"Slot"));
  s.slot = parseSlot(slot);
  s.slotInvalid = !slot.empty() && !s.slot;
  return s;
}

}  // namespace p11key::os
