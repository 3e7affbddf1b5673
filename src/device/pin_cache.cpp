// Clearing PIN caches: of every configured key type, or of one key.
#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/module_call.h"
#include "core/member_edge.h"
#include "core/module_exports.h"
#include "device/type_walk.h"
#include "host/diagnostic_log.h"
#include "platform/codepage.h"

namespace vt {

namespace {

// _clearAllPinCache: the type's "clearAllPinCache". An enter record only.
StatusCode clearTypePinCache(const Env& env, std::u16string_view typeCode) {
  env.log.write("vartok: _clearAllPinCache enter", "begin strType =%s", toThreadAnsi(typeCode).c_str());
  return withExport<VtClearAllPinCacheFn>(env, typeCode, ModuleFile::Hard, "clearAllPinCache",
                                          [](VtClearAllPinCacheFn clearAll) { return clearAll(); });
}

}  // namespace

HResult Control::clearAllPinCache(int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    env_.log.write("vartok: clearAllPinCache enter", "begin");
    StatusCode last = status::kOk;
    setErrorNo(last);
    // Every type is visited, failures or not; the code that stays is the
    // last failing visit's, i.e. of the failing type listed first.
    reverseTypeWalk(env_, [&](std::u16string_view typeCode) {
      const StatusCode code = clearTypePinCache(env_, typeCode);
      if (code != status::kOk) {
        last = code;
        setErrorNo(code);
      }
      return true;
    });
    env_.log.write("vartok: clearAllPinCache leave", "end errCode =%d", static_cast<int>(last));
    *pulRet = last;
    return kSOk;
  });
}

HResult Control::clearPinCache(BstrIn szKeyType, BstrIn szKeySN, int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(env_, Report::ErrorInfo, [&]() -> HResult {
    env_.log.write("vartok: clearPinCache enter", "begin");
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string serial = bstrWhole(szKeySN);
    const StatusCode code = withSerialExport<VtClearPinCacheFn>(
        env_, type, "clearPinCache", serial, [&](VtClearPinCacheFn clearOne, const char* serial8) {
          const StatusCode c = clearOne(serial8);
          if (c == status::kOk) env_.log.write("vartok: clearPinCach leave", "end ErrCode =%d", 0);
          return c;
        });
    *pulRet = code;
    setErrorNo(code);
    if (code == status::kOk) return kSOk;
    env_.log.write("vartok: clearPinCach leave", "end errCode =%d", static_cast<int>(code));
    return publishError(code);
  });
}

}  // namespace vt
