#include "host/members/member_table.h"

namespace vt::host {
namespace {

using A = const CallArgs&;
using R = CallResult&;
constexpr ParamKind T = ParamKind::Text;
constexpr ParamKind U = ParamKind::UInt;

// A long or unsigned long result: what the member left in it, 0 when unset.
template <class N, class F>
void number(R r, F f) {
  N out{};
  r.hr = f(&out);
  r.number = out;
}

// The rows are made from the member table (core/members.table).
const std::vector<Member> kMembers = {
#include "members/host_members.inc"
};

}  // namespace

const std::vector<Member>& members() { return kMembers; }

const Member* findMember(std::string_view name) {
  for (const Member& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace vt::host
