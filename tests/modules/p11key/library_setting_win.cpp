#include <windows.h>

#include "library_setting.h"

namespace p11key::test {
void setLibrary(const std::filesystem::path&, const std::string& library) {
  const std::wstring w = std::filesystem::path(library).wstring();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvane\\VtP11Key", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  if (library.empty()) RegDeleteValueW(key, L"Library");
  else RegSetValueExW(key, L"Library", 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                      static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}
}  // namespace p11key::test
