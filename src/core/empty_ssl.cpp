// EmptySSL: the process's SSL session cache and WinINet's header-data slot 14.
#include "core/empty_ssl.h"

#include "core/control.h"
#include "core/env.h"
#include "core/error_no.h"
#include "core/member_edge.h"

namespace vt {

namespace {
constexpr uint32_t kHeaderDataSlot = 14;

template <class Fn>
Fn exportOf(LoadedModule& module, const char* name) {
  return reinterpret_cast<Fn>(module.symbol(name));
}
}  // namespace

bool emptySslCaches(ModuleLoader& modules, const SslCacheSystem& system) noexcept {
  bool ok = true;
  if (!system.hasModules) return ok;
  try {
    if (auto schannel = modules.loadSystem(u"schannel.dll")) {
      if (auto empty = exportOf<SslEmptyCacheFn>(*schannel, "SslEmptyCacheW"))
        ok = (empty(nullptr, 0) & 1) != 0;  // a null target: every entry
    }
    if (auto wininet = modules.loadSystem(u"WININET.DLL")) {
      uint32_t value = 0;  // read, then incremented; not used further
      if (!system.headerDataReadIsStub)
        if (auto get = exportOf<UrlCacheHeaderDataFn>(*wininet, "GetUrlCacheHeaderData"))
          ok = (get(kHeaderDataSlot, &value) != 0) && ok;
      if (auto increment = exportOf<UrlCacheHeaderDataFn>(*wininet, "IncrementUrlCacheHeaderData"))
        ok = (increment(kHeaderDataSlot, &value) != 0) && ok;
    }
  } catch (...) {
    return false;  // a module handle that could not be allocated
  }
  return ok;
}

// bstrTEVURL is not read: the whole cache is emptied. longEmptyRet is 1 when
// every call made succeeded (errorNo 0), else 0 (errorNo -1204).
HResult Control::EmptySSL(BstrIn, uint32_t* longEmptyRet) noexcept {
  if (!longEmptyRet) return kEPointer;
  return memberEdge(env_, MemberId::EmptySSL, [&]() -> HResult {
    const bool ok = emptySslCaches(env_.modules, sslCacheSystem());
    setErrorNo(ok ? status::kOk : status::kSslCacheFailed);
    *longEmptyRet = ok ? 1 : 0;
    return kSOk;
  });
}

}  // namespace vt
