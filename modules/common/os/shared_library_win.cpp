#include <windows.h>

#include "shared_library.h"

namespace vtmod::os {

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

}  // namespace vtmod::os
