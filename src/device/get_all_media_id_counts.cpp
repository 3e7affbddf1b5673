// getAllMediaIDCounts: how many keys of all key types are plugged in, in the
// reverse type walk.
#include "core/control.h"
#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "device/type_walk.h"
#include "platform/error_info.h"

namespace vt {

HResult Control::getAllMediaIDCounts(int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return memberEdge(env_, Report::HResultOnly, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaIDCounts enter", "vartok: getAllMediaIDCounts leave", "begin");
    StatusCode code = status::kOk;
    setErrorNo(code);
    // Summed with 32-bit wrap-around: the counts are the modules' own words,
    // and a signed overflow must not be undefined.
    uint32_t total = 0;
    reverseTypeWalk(env_, [&](const KeyTypeRef& typeCode) {
      const ListNumAnswer answer = getListNum(env_, typeCode);  // its code is not used
      if (answer.count > 0 && isTypeOneCode(typeCode)) {
        total = 0;
        code = status::kTypeOneKey;
        setErrorNo(code);
        return false;
      }
      total += static_cast<uint32_t>(answer.count);
      return true;
    });
    *longKeyCount = static_cast<int32_t>(total);
    log.leave("end count = %x", static_cast<unsigned>(total));
    if (code != status::kOk) clearErrorInfo();  // no older message goes with -10009
    return code;
  });
}

}  // namespace vt
