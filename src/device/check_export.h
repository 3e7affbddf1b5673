// The step behind checkDriverEdition, checkDriver, checkCSP and checkDevice:
// one yes-or-no export of the type's hardCtrlPath module. Quiet members: no
// log, no error information, S_OK; the outcome is in the out value and errorNo.
#pragma once
#include <cstdint>
#include <string>

#include "core/env.h"
#include "core/member_traits.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

struct CheckAnswer {
  StatusCode code = status::kOk;
  std::u16string edition;  // the configured ctrlEdition when the check says yes
};

// _callCheckExport: one of "CheckDriver", "CheckCSP", "CheckDevice". The
// module only says yes or no (-1104); the edition is the registry's, never
// the module's.
CheckAnswer callCheckExport(const Env& env, BstrIn bstrType, const char* exportName);

// checkDriver, checkCSP and checkDevice: 1 or 0 in `longResult`, the code
// (negated with `negate`) in errorNo.
HResult checkAsLong(const Env& env, MemberId member, BstrIn bstrType, const char* exportName, int32_t* longResult, bool negate) noexcept;

}  // namespace vt
