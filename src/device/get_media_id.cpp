// getMediaID: the media IDs of one key type's keys, joined by "|".
#include "core/control.h"
#include "device/media_id.h"
#include "device/type_visits.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getMediaID(BstrIn bstrType, Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return oneTypeMember(env_, MemberId::getMediaID, bstrType, {"vartok: getMediaID enter", "vartok: getMediaID leave", "begin strType = %s"},
                       [&](const std::u16string& type, LogScope& log) {
                         const ShellNumAnswer answer = getShellNum(env_, type);
                         putBstr(bstrShellNum, answer.mediaIds);  // empty unless the code is 0
                         log.leave("end strShellNum = %s ", toThreadAnsi(answer.mediaIds).c_str());
                         return answer.code;
                       });
}

}  // namespace vt
