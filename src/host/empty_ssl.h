// EmptySSL's work: empty Schannel's SSL session cache and advance WinINet's
// URL-cache header-data slot 14, each step skipped when its module or export
// is missing. Both modules are found by name through the module loader.
#pragma once
#include <cstdint>

#include "platform/module_loader.h"

#if defined(_WIN32)
#define VT_WINAPI __stdcall
#else
#define VT_WINAPI
#endif

namespace vt {

// BOOL SslEmptyCacheW(LPWSTR pszTargetName, DWORD dwFlags)
using SslEmptyCacheFn = int(VT_WINAPI*)(char16_t* targetName, uint32_t flags);
// BOOL GetUrlCacheHeaderData / IncrementUrlCacheHeaderData(DWORD nIdx, LPDWORD lpdwData)
using UrlCacheHeaderDataFn = int(VT_WINAPI*)(uint32_t index, uint32_t* data);

struct SslCacheSystem {
  // False where the system has no Schannel and WinINet (Linux): both steps
  // are skipped without loading anything.
  bool hasModules = true;
  // Wine declares GetUrlCacheHeaderData but only as a stub that ends the
  // process when called; there it is treated as missing.
  bool headerDataReadIsStub = false;
};

// What this process runs on.
SslCacheSystem sslCacheSystem() noexcept;

// True when every call that was made returned TRUE (also when none was made).
bool emptySslCaches(ModuleLoader& modules, const SslCacheSystem& system) noexcept;

}  // namespace vt
