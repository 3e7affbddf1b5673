// checkDevice: whether a device of the key type is there; errorNo keeps the codes negated.
#include "core/control.h"
#include "device/check_export.h"

namespace vt {

HResult Control::checkDevice(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, MemberId::checkDevice, bstrType, "CheckDevice", longResult, true);
}

}  // namespace vt
