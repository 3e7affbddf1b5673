// What the system offers for emptying SSL caches: Schannel and WinINet, and
// whether one of WinINet's calls is a stub that must not be made.
#pragma once

namespace vt {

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

}  // namespace vt
