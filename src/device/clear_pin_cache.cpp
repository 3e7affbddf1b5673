// clearPinCache: the PIN cache of one key.
#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "vartok/key_module.h"

namespace vt {

HResult Control::clearPinCache(BstrIn szKeyType, BstrIn szKeySN, int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(env_, MemberId::clearPinCache, [&]() -> HResult {
    // The leave record's tag is "clearPinCach", as support staff know it.
    LogScope log(env_.log, "vartok: clearPinCache enter", "vartok: clearPinCach leave", "begin");
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string serial = bstrWhole(szKeySN);
    const StatusCode code = withSerialExport<VtClearPinCacheFn>(
        env_, type, "clearPinCache", serial, [&](VtClearPinCacheFn clearOne, const char* serial8) {
          return clearOne(serial8);
        });
    *pulRet = code;
    setErrorNo(code);
    if (code == status::kOk) {
      log.leave("end ErrCode =%d", 0);
      return kSOk;
    }
    log.leave("end errCode =%d", static_cast<int>(code));
    return publishError(code);
  }, pulRet);
}

}  // namespace vt
