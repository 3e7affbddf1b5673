#include <windows.h>

#include "platform/ssl_cache_system.h"

namespace vt {

SslCacheSystem sslCacheSystem() noexcept {
  SslCacheSystem system;
  // Wine's ntdll exports wine_get_version; its wininet's GetUrlCacheHeaderData
  // is an unimplemented stub that raises an exception ending the host.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  system.headerDataReadIsStub = ntdll && GetProcAddress(ntdll, "wine_get_version");
  return system;
}

}  // namespace vt
