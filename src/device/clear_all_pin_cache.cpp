// clearAllPinCache: every configured key type's "clearAllPinCache", in the
// reverse type walk.
#include "core/control.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "vartok/key_module.h"
#include "device/type_visits.h"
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
  return memberEdge(env_, MemberId::clearAllPinCache, [&]() -> HResult {
    LogScope log(env_.log, "vartok: clearAllPinCache enter", "vartok: clearAllPinCache leave", "begin");
    const StatusCode last = visitEveryType(env_, [&](const KeyTypeRef& type) { return clearTypePinCache(env_, type); });
    log.leave("end errCode =%d", static_cast<int>(last));
    *pulRet = last;
    return kSOk;
  }, pulRet);
}

}  // namespace vt
