// The step behind getDeviceID and getCSPName, twins that ask the type's
// softCtrlPath module which key, or which CSP, holds a certificate DN.
#pragma once
#include "core/env.h"
#include "core/member_traits.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

struct DnLookup {
  MemberId member;
  const char* exportName;
  // The member's log records; null for a member that does not log.
  const char* enterTag = nullptr;
  const char* leaveTag = nullptr;
};

// The module's answer for the DN in `out`, the code in errorNo; S_OK.
HResult lookUpByDn(const Env& env, const DnLookup& lookup, BstrIn bstrType, BstrIn bstrDn, Bstr* out) noexcept;

}  // namespace vt
