// Windows modules: LoadLibraryExW by absolute path, or by a system DLL's
// name from System32 only; GetProcAddress, FreeLibrary.
#include <windows.h>

#include <string>

#include "platform/module_os.h"

namespace vt::moduleos {

Handle open(std::u16string_view path) {
  const std::u16string p(path);
  return LoadLibraryExW(reinterpret_cast<const wchar_t*>(p.c_str()), nullptr, 0);
}

// A bare name would be looked for in the program's folder, the current
// folder and along PATH first, any of which a user or page download may
// have filled.
Handle openSystem(std::u16string_view name) {
  const std::u16string n(name);
  return LoadLibraryExW(reinterpret_cast<const wchar_t*>(n.c_str()), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

PathStyle pathStyle() { return PathStyle::Windows; }

void* symbol(Handle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void close(Handle module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace vt::moduleos
