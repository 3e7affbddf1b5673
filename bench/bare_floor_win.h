// The floor of a member call under Windows, bare: straight Win32 calls with
// no project code between (no registry or loader wrapper): the key-type
// table opened and enumerated for the type's subkey, that subkey opened
// once and its four values read into fixed buffers, then LoadLibraryW,
// GetProcAddress, the module's calls and FreeLibrary.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "vartok/key_module.h"

namespace vt::bench {

class BareWinFloor {
 public:
  // The hard module of the first subkey whose name ends in `code` (seven
  // characters), its four values read.
  std::wstring findModule(std::u16string_view code) {
    std::wstring found;
    eachType([&](const wchar_t* name, HKEY table) {
      if (name[5] != static_cast<wchar_t>(code[0]) || name[6] != static_cast<wchar_t>(code[1])) return true;
      found = readValues(table, name);
      return false;
    });
    return found;
  }
  // Every key type's hard module, in one enumeration.
  std::vector<std::wstring> listModules() {
    std::vector<std::wstring> paths;
    eachType([&](const wchar_t* name, HKEY table) {
      paths.push_back(readValues(table, name));
      return true;
    });
    return paths;
  }

  template <class Fn, class Call>
  int call(const std::wstring& path, const char* name, Call call) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return -10000;
    FARPROC address = GetProcAddress(module, name);
    // The module is told who calls before its export, as the module header asks of every caller.
    if (FARPROC set = address ? GetProcAddress(module, "VtSetCallerContext") : nullptr) {
      const VtCallerContext context{sizeof(VtCallerContext), nullptr, "00", nullptr};
      reinterpret_cast<VtSetCallerContextFn>(reinterpret_cast<void*>(set))(&context);
    }
    const int r = address ? call(reinterpret_cast<Fn>(reinterpret_cast<void*>(address))) : -10001;
    FreeLibrary(module);
    return r;
  }

 private:
  template <class Visit>
  static void eachType(Visit visit) {
    HKEY table = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvane\\CertDllConfig", 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                      &table) != ERROR_SUCCESS)
      return;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD length = 256;
      if (RegEnumKeyExW(table, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (length == 7 && !visit(name, table)) break;
    }
    RegCloseKey(table);
  }
  static std::wstring readValues(HKEY table, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(table, name, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    wchar_t hard[130] = {}, soft[130] = {}, edition[130] = {};
    DWORD mid = 0;
    DWORD size = 256;
    RegQueryValueExW(key, L"TEVCtrlEdition", nullptr, nullptr, reinterpret_cast<BYTE*>(edition), &size);
    size = 256;
    RegQueryValueExW(key, L"TEVHardCtrlPath", nullptr, nullptr, reinterpret_cast<BYTE*>(hard), &size);
    size = 4;
    RegQueryValueExW(key, L"TEVMID", nullptr, nullptr, reinterpret_cast<BYTE*>(&mid), &size);
    size = 256;
    RegQueryValueExW(key, L"TEVSoftCtrlPath", nullptr, nullptr, reinterpret_cast<BYTE*>(soft), &size);
    RegCloseKey(key);
    return hard;
  }
};

}  // namespace vt::bench
