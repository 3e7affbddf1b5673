// checkDriverEdition: the configured driver edition when the driver is there.
#include "core/control.h"
#include "core/error_no.h"
#include "core/member_edge.h"
#include "device/check_export.h"

namespace vt {

HResult Control::checkDriverEdition(BstrIn bstrType, Bstr* bstrEdition) noexcept {
  if (!bstrEdition) return kEPointer;
  return memberEdge(env_, MemberId::checkDriverEdition, [&]() -> HResult {
    const CheckAnswer answer = callCheckExport(env_, bstrType, "CheckDriver");
    putBstr(bstrEdition, answer.edition);
    // A driver that answers no is no error here: the empty edition tells it.
    setErrorNo(answer.code == status::kCheckAnsweredNo ? status::kOk : answer.code);
    return kSOk;
  });
}

}  // namespace vt
