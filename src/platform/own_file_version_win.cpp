// The file version from the DLL's own version resource, read from the file
// on disk at every call.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/own_file_version.h"
#include "platform/own_module.h"
#include "platform/read_file_version.h"

namespace vt {

bool readFileVersion(const std::string& path, std::u16string& out) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<char> data((static_cast<std::size_t>(size) + 1) * 2, 0);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", &value, &length) || !value) return false;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value || length < 4)
    return false;
  // The first translation only: language, then code page.
  const WORD* translation = static_cast<const WORD*>(value);
  wchar_t query[260] = {};
  std::swprintf(query, 260, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], L"FileVersion");
  if (!VerQueryValueW(data.data(), query, &value, &length) || !value) return false;
  // The value ends after the characters the query reported, or at a NUL.
  const wchar_t* text = static_cast<const wchar_t*>(value);
  out.assign(reinterpret_cast<const char16_t*>(text), wcsnlen(text, length));
  return true;
}

std::u16string ownFileVersion() {
  std::u16string version;
  char path[260] = {};
  const DWORD n = GetModuleFileNameA(ownModule(), path, sizeof path);
  if (n == 0 || n >= sizeof path) return version;  // no path, or one cut short
  char longPath[520] = {};
  const DWORD m = GetLongPathNameA(path, longPath, sizeof longPath - 1);
  if (m == 0 || m >= sizeof longPath - 1) return version;
  readFileVersion(longPath, version);
  return version;
}

}  // namespace vt
