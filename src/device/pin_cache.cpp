// Clearing PIN caches: of every configured key type, or of one key.
#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/fixed_ansi.h"
#include "core/key_module.h"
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
  KeyModule module;
  VtClearAllPinCacheFn clearAll = nullptr;
  const StatusCode code = module.openExport(env, typeCode, ModuleFile::Hard, "clearAllPinCache", clearAll);
  return code != status::kOk ? code : clearAll();
}

}  // namespace

HResult Control::clearAllPinCache(int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(*this, Report::ErrorNoOnly, [&]() -> HResult {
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
  }, pulRet);
}

HResult Control::clearPinCache(BstrIn szKeyType, BstrIn szKeySN, int32_t* pulRet) noexcept {
  if (!pulRet) return kEPointer;
  return memberEdge(*this, Report::ErrorInfo, [&]() -> HResult {
    env_.log.write("vartok: clearPinCache enter", "begin");
    const std::u16string type = bstrWhole(szKeyType);
    const std::u16string serial = bstrWhole(szKeySN);
    StatusCode code;
    {
      KeyModule module;
      VtClearPinCacheFn clearOne = nullptr;
      code = module.openExport(env_, type, ModuleFile::Hard, "clearPinCache", clearOne);
      if (code == status::kOk) {
        char serial8[kSerialBufferBytes];
        code = toFixedAnsi(serial, serial8, sizeof serial8);
        if (code == status::kOk) code = clearOne(serial8);
        if (code == status::kOk) env_.log.write("vartok: clearPinCach leave", "end ErrCode =%d", 0);
      }
    }  // the module is freed before the outcome is reported
    *pulRet = code;
    setErrorNo(code);
    if (code == status::kOk) return kSOk;
    env_.log.write("vartok: clearPinCach leave", "end errCode =%d", static_cast<int>(code));
    return publishError(code);
  }, pulRet);
}

}  // namespace vt
