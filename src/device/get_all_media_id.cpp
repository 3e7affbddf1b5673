// getAllMediaID: the media IDs of every configured key type, in the reverse
// type walk, joined by "|".
#include "core/control.h"
#include "core/error_no.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "device/type_walk.h"
#include "platform/codepage.h"
#include "platform/error_info.h"

namespace vt {

HResult Control::getAllMediaID(Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return memberEdge(env_, Report::HResultOnly, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaID enter", "vartok: getAllMediaID leave", "begin");
    StatusCode code = status::kOk;
    setErrorNo(code);
    std::u16string all;
    reverseTypeWalk(env_, [&](const KeyTypeRef& typeCode) {
      const ShellNumAnswer answer = getShellNum(env_, typeCode);
      // A type that fails or has no key is passed over, unreported.
      if (answer.code != status::kOk || answer.mediaIds.empty()) return true;
      if (isTypeOneCode(typeCode)) {
        all.clear();
        code = status::kTypeOneKey;
        setErrorNo(code);
        return false;
      }
      all += answer.mediaIds;
      all += u'|';
      return true;
    });
    if (!all.empty()) all.pop_back();
    log.leave("end strAllShellNum = %s", toThreadAnsi(all).c_str());
    if (code != status::kOk) {
      // The failure goes back as the HRESULT, so the out value must not carry
      // an allocation the caller will never free: a null BSTR, which is the
      // empty string.
      *bstrShellNum = nullptr;
      clearErrorInfo();  // the script host must not pair -10009 with an older message
      return code;
    }
    putBstr(bstrShellNum, all);
    return kSOk;
  });
}

}  // namespace vt
