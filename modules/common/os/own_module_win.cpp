#include <windows.h>

#include "own_module.h"

namespace vtmod::os {

std::string ownModulePath() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ownModulePath), &self);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(self, path, MAX_PATH - 1);
  return path;
}

void keepModuleLoaded() {
  // Pins the module this function lies in: the static library is linked
  // into each module, so that is the module calling it.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&keepModuleLoaded), &self);
}

}  // namespace vtmod::os
