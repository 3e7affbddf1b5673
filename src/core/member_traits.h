// What the member edge knows of each member, from the one member table
// (core/members.table, which the build turns into the .inc files below): how
// a member reports a failure and whether it is open to every caller or
// admits its caller first. The edge reads these, not lists of its own.
#pragma once

namespace vt {

// How a member reports a failure.
enum class Report {
  ErrorInfo,    // errorNo, COM error information, the code as HRESULT
  ErrorNoOnly,  // errorNo; S_OK
  HResultOnly,  // errorNo and the code as HRESULT, no error information
  None,         // errorNo untouched; E_OUTOFMEMORY
};

// Each member by name; its value is its DISPID.
enum class MemberId : int {
#include "members/member_ids.inc"
};

struct MemberTraits {
  const char* name;
  int dispid;
  Report report;
  bool open;       // open to every caller: nobody is asked who calls
  bool consent;    // the caller is admitted (the origin policy, the person) first
  bool takesPin;
  bool writesKey;  // changes what the key holds
};

// In DISPID order, the first at index 0.
inline constexpr MemberTraits kMemberTraits[] = {
#include "members/member_traits.inc"
};

constexpr const MemberTraits& traitsOf(MemberId id) { return kMemberTraits[static_cast<int>(id) - 1]; }

namespace member_table_checks {
constexpr bool inDispidOrderAndOneWayIn() {
  int dispid = 0;
  for (const MemberTraits& t : kMemberTraits)
    if (t.dispid != ++dispid || t.open == t.consent) return false;
  return true;
}
static_assert(inDispidOrderAndOneWayIn(), "members.table: DISPIDs 1, 2, ... and each member open or admitted first");
}  // namespace member_table_checks

}  // namespace vt
