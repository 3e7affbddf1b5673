// checkDriver: whether the key type's driver is in place.
#include "core/control.h"
#include "device/check_export.h"

namespace vt {

HResult Control::checkDriver(BstrIn bstrType, int32_t* longResult) noexcept {
  return checkAsLong(env_, MemberId::checkDriver, bstrType, "CheckDriver", longResult, false);
}

}  // namespace vt
