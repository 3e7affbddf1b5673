// getAllMediaID: the media IDs of every configured key type, in the reverse
// type walk, joined by "|".
#include "core/control.h"
#include "core/log_scope.h"
#include "core/member_edge.h"
#include "device/media_id.h"
#include "device/type_visits.h"
#include "platform/codepage.h"

namespace vt {

HResult Control::getAllMediaID(Bstr* bstrShellNum) noexcept {
  if (!bstrShellNum) return kEPointer;
  return memberEdge(env_, MemberId::getAllMediaID, [&]() -> HResult {
    LogScope log(env_.log, "vartok: getAllMediaID enter", "vartok: getAllMediaID leave", "begin");
    std::u16string all;
    const StatusCode code = withdrawOnTypeOneKey(env_, [&](const KeyTypeRef& type) {
      const ShellNumAnswer answer = getShellNum(env_, type);
      // A type that fails or has no key adds nothing, not even a "|".
      const bool found = answer.code == status::kOk && !answer.mediaIds.empty();
      if (found) all += answer.mediaIds + u'|';
      return found;
    });
    if (code != status::kOk) all.clear();  // withdrawn
    if (!all.empty()) all.pop_back();
    log.leave("end strAllShellNum = %s", toThreadAnsi(all).c_str());
    if (code != status::kOk) {
      // The failure goes back as the HRESULT, so the out value must not carry
      // an allocation the caller will never free: a null BSTR, which is the
      // empty string.
      *bstrShellNum = nullptr;
      return code;
    }
    putBstr(bstrShellNum, all);
    return kSOk;
  });
}

}  // namespace vt
