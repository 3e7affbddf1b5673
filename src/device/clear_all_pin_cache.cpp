// clearAllPinCache: every configured key type's "clearAllPinCache", in the
// reverse type walk.
#include "core/control.h"
#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_exports.h"
#include "device/type_walk.h"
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

}  // namespace vt
