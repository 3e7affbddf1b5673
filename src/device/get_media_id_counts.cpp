// getMediaIDCounts: how many keys of one key type are plugged in.
#include "core/control.h"
#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getMediaIDCounts(BstrIn bstrType, int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    LogScope log(env_.log, "vartok: getMediaIDCounts enter", "vartok: getMediaIDCounts leave", "begin strType =%s",
                 toThreadAnsi(type).c_str());
    const ListNumAnswer answer = getListNum(env_, type);
    *longKeyCount = answer.count;
    setErrorNo(answer.code);
    log.leave("end longKeyCount =%x", static_cast<unsigned>(answer.count));
    return kSOk;
  });
}

}  // namespace vt
