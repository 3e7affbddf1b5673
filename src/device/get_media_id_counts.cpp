// getMediaIDCounts: how many keys of one key type are plugged in.
#include "core/control.h"
#include "device/media_id.h"
#include "device/type_visits.h"

namespace vt {

HResult Control::getMediaIDCounts(BstrIn bstrType, int32_t* longKeyCount) noexcept {
  if (!longKeyCount) return kEPointer;
  return oneTypeMember(
      env_, MemberId::getMediaIDCounts, bstrType, {"vartok: getMediaIDCounts enter", "vartok: getMediaIDCounts leave", "begin strType =%s"},
      [&](const std::u16string& type, LogScope& log) {
        const ListNumAnswer answer = getListNum(env_, type);
        *longKeyCount = answer.count;
        log.leave("end longKeyCount =%x", static_cast<unsigned>(answer.count));
        return answer.code;
      });
}

}  // namespace vt
