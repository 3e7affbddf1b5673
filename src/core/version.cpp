// Version: the control's file version; never fails, never touches errorNo.
#include "core/control.h"
#include "core/member_edge.h"
#include "platform/own_file_version.h"

namespace vt {

HResult Control::get_Version(Bstr* pVal) noexcept {
  if (!pVal) return kEPointer;
  return memberEdge(env_, MemberId::Version, [&]() -> HResult {
    putBstr(pVal, ownFileVersion());  // empty, not null, when unreadable
    return kSOk;
  });
}

}  // namespace vt
