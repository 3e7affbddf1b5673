// getDeviceID: the media ID of the key that holds a certificate DN.
#include "core/control.h"
#include "device/dn_lookup.h"

namespace vt {

HResult Control::getDeviceID(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrShellNum) noexcept {
  return lookUpByDn(env_, {MemberId::getDeviceID, "GetDeviceSN", "vartok: getDeviceID enter", "vartok: getDeviceID leave"}, bstrType, bstrDn,
                    bstrShellNum);
}

}  // namespace vt
