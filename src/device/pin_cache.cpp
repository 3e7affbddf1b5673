// Clearing PIN caches: of every configured key type, or of one key.
#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_exports.h"
#include "device/type_walk.h"
#include "core/log_scope.h"
#include "platform/codepage.h"

namespace vt {

namespace {

// _clearAllPinCache: the type's "clearAllPinCache". An enter record only.
StatusCode clearTypePinCache(const Env& env, const KeyTypeRef& type) {
  env.log.write("vartok: _clearAllPinCache enter", "begin strType =%s", toThreadAnsi(type.code).c_str());
  return withExport<VtClearAllPinCacheFn>(env, type, ModuleFile::Hard, "clearAllPinCache",
                                          [](VtClearAllPinCacheFn clearAll) { return clearAll(); });
}

}  // namespace

HResult Control::clearAllPinCache(int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    LogScope log(env_.log, "vartok: clearAllPinCache enter", "vartok: clearAllPinCache leave", "begin");
    StatusCode last = status::kOk;
    setErrorNo(last);
    // Every type is visited, failures or not; the code that stays is the
    // last failing visit's, i.e. of the failing type listed first.
    reverseTypeWalk(env_, [&](const KeyTypeRef& typeCode) {
      const StatusCode code = clearTypePinCache(env_, typeCode);
      if (code != status::kOk) {
        last = code;
        setErrorNo(code);
      }
      return true;
    });
    log.leave("end errCode =%d", static_cast<int>(last));
    *pulRet = last;
    return kSOk;
  }, pulRet);
}

HResult Control::clearPinCache(BstrIn szKeyType, BstrIn szKeySN, int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(env_, Report::ErrorInfo, [&]() -> HResult {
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
