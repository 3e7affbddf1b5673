// getDevicePID: a member with nothing to report.
#include "core/control.h"
#include "core/member_edge.h"

namespace vt {

HResult Control::getDevicePID(Bstr* pszPIDs) noexcept {
  if (!pszPIDs) return kEPointer;
  // Nothing to report: no value, errorNo untouched, no module.
  return memberEdge(env_, MemberId::getDevicePID, []() -> HResult { return kSOk; });
}

}  // namespace vt
