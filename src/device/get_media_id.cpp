// getMediaID: the media IDs of one key type's keys, joined by "|".
#include "core/control.h"
#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getMediaID(BstrIn bstrType, Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return memberEdge(env_, Report::ErrorNoOnly, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    LogScope log(env_.log, "vartok: getMediaID enter", "vartok: getMediaID leave", "begin strType = %s",
                 toThreadAnsi(type).c_str());
    const ShellNumAnswer answer = getShellNum(env_, type);
    setErrorNo(answer.code);
    putBstr(bstrShellNum, answer.mediaIds);  // empty unless the code is 0
    log.leave("end strShellNum = %s ", toThreadAnsi(answer.mediaIds).c_str());
    return kSOk;
  });
}

}  // namespace vt
