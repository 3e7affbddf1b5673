// EmptySSL's work: empty Schannel's SSL session cache and advance WinINet's
// URL-cache header-data slot 14, each step skipped when its module or export
// is missing. Both modules are found by name through the module loader.
#pragma once
#include <cstdint>

#include "platform/abi.h"
#include "platform/module_loader.h"
#include "platform/ssl_cache_system.h"

namespace vt {

// BOOL SslEmptyCacheW(LPWSTR pszTargetName, DWORD dwFlags)
using SslEmptyCacheFn = int(VT_STDCALL*)(char16_t* targetName, uint32_t flags);
// BOOL GetUrlCacheHeaderData / IncrementUrlCacheHeaderData(DWORD nIdx, LPDWORD lpdwData)
using UrlCacheHeaderDataFn = int(VT_STDCALL*)(uint32_t index, uint32_t* data);

// True when every call that was made returned TRUE (also when none was made).
bool emptySslCaches(ModuleLoader& modules, const SslCacheSystem& system) noexcept;

}  // namespace vt
