#include <dlfcn.h>

#include "shared_library.h"

namespace vtmod::os {

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path) {
  if (!path.is_absolute()) return nullptr;  // never the loader's search path
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return h ? std::unique_ptr<SharedLibrary>(new SharedLibrary(h)) : nullptr;
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace vtmod::os
