// checkCSP: whether the key type's CSP is in place.
#include "core/control.h"
#include "device/check_export.h"

namespace vt {

HResult Control::checkCSP(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, MemberId::checkCSP, bstrType, "CheckCSP", longResult, false);
}

}  // namespace vt
