#include "platform/own_module.h"

#include <atomic>

namespace vt {

namespace {
std::atomic<HMODULE> g_module{nullptr};
}

void setOwnModule(HMODULE module) noexcept { g_module.store(module); }

HMODULE ownModule() noexcept {
  if (HMODULE m = g_module.load()) return m;
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ownModule), &m);
  return m;
}

}  // namespace vt
