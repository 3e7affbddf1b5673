// getCSPName: the CSP that holds a certificate DN. Unlike its twin
// getDeviceID, it writes no log records.
#include "core/control.h"
#include "device/dn_lookup.h"

namespace vt {

HResult Control::getCSPName(BstrIn bstrType, BstrIn bstrDn, Bstr* bstrCspName) noexcept {
  return lookUpByDn(env_, {MemberId::getCSPName, "GetCSPName"}, bstrType, bstrDn, bstrCspName);
}

}  // namespace vt
