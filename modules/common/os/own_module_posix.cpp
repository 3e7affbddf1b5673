#include <dlfcn.h>

#include "own_module.h"

namespace vtmod::os {

std::string ownModulePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ownModulePath), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

void keepModuleLoaded() {}

}  // namespace vtmod::os
