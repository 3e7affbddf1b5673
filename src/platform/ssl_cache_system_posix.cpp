#include "platform/ssl_cache_system.h"

namespace vt {

// No Schannel, no WinINet: EmptySSL skips both steps and succeeds.
SslCacheSystem sslCacheSystem() noexcept {
  SslCacheSystem system;
  system.hasModules = false;
  return system;
}

}  // namespace vt
