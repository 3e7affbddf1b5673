// The errorNo property: the process-wide status, read without changing it.
#include "core/control.h"
#include "core/error_no.h"
#include "core/member_edge.h"

namespace vt {

HResult Control::get_errorNo(int32_t* pVal) noexcept {
  if (!pVal) return kEPointer;
  return memberEdge(env_, MemberId::errorNo, [&]() -> HResult {
    *pVal = errorNo();
    return kSOk;
  });
}

}  // namespace vt
