// getAllMediaIDCounts: how many keys of all key types are plugged in, in the
// reverse type walk.
#include "core/control.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "device/type_visits.h"

namespace vt {

HResult Control::getAllMediaIDCounts(int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return memberEdge(env_, MemberId::getAllMediaIDCounts, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaIDCounts enter", "vartok: getAllMediaIDCounts leave", "begin");
    // Summed with 32-bit wrap-around: the counts are the modules' own words,
    // and a signed overflow must not be undefined.
    uint32_t total = 0;
    const StatusCode code = withdrawOnTypeOneKey(env_, [&](const KeyTypeRef& type) {
      const ListNumAnswer answer = getListNum(env_, type);  // a failing type counts 0
      total += static_cast<uint32_t>(answer.count);
      return answer.count > 0;
    });
    if (code != status::kOk) total = 0;  // withdrawn
    *longKeyCount = static_cast<int32_t>(total);
    log.leave("end count = %x", static_cast<unsigned>(total));
    return code;
  });
}

}  // namespace vt
