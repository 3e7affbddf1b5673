// The edge of every member: every member's body runs through memberEdge, so
// that a check that applies to all of them goes in here once. Nothing thrown
// inside a member leaves it. The only exceptions our code can meet are failed
// allocations; they become the status -10005, reported the way the member
// reports its failures.
#pragma once
#include <cstdint>
#include <new>
#include <string_view>

#include "core/caller.h"
#include "core/consent.h"
#include "core/env.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/member_traits.h"
#include "core/status.h"
#include "platform/bstr.h"

namespace vt {

// The one rule of admission: status::kOk when `caller` may use the members
// that reach a key or the system; status::kPageNotAllowed (and one log
// record) for a page that cannot be read, or one of whose addresses the
// machine's origin policy does not allow. Local code is always allowed.
StatusCode admitCaller(const Env& env, const CallerContext& caller);

// The edge's whole decision: admitCaller's rule where it decides (local
// code, an unreadable page, a machine with a policy, a host that serves no
// page without one), and otherwise the person's answer (core/consent.h),
// asked here before anything is loaded. A page is never served merely
// because the machine has no policy.
Admission admitWithConsent(const Env& env, const CallerContext& caller);

// Whether admitWithConsent could admit `caller` without asking anyone now:
// by the rule, or because the person allowed the site or may still be asked.
bool mayBeAdmitted(const Env& env, const CallerContext& caller);

// What env's caller is now: local code when env has none.
CallerContext callerOf(const Env& env);

// The caller of the member that runs on this thread, as it was admitted at
// the member's edge, for what the member hands on (a module is told the
// page's origin); local code outside any member. Valid until the member ends.
const CallerContext& admittedCaller() noexcept;

// Makes `caller` the admitted caller for its lifetime (memberEdge does it).
class AdmittedCallerScope {
 public:
  explicit AdmittedCallerScope(const CallerContext& caller) noexcept;
  ~AdmittedCallerScope();
  AdmittedCallerScope(const AdmittedCallerScope&) = delete;
  AdmittedCallerScope& operator=(const AdmittedCallerScope&) = delete;

 private:
  const CallerContext* previous_;
};

// A failure that the edge itself reports, the way the member reports its own.
inline HResult reportAtEdge(Report report, StatusCode code) noexcept {
  switch (report) {
    case Report::ErrorInfo: return publishError(code);
    case Report::ErrorNoOnly: setErrorNo(code); return kSOk;
    case Report::HResultOnly: setErrorNo(code); return code;
    case Report::None: break;
  }
  return code == status::kNoMemory ? kEOutOfMemory : code;
}

// The same for a refusal at the edge, with its own description when it has one.
inline HResult reportAtEdge(Report report, const Admission& refused) noexcept {
  if (report == Report::ErrorInfo && !refused.description.empty())
    return publishError(refused.code, refused.description.c_str());
  return reportAtEdge(report, refused.code);
}

// `env` is what the control works against; `member`'s traits (the member
// table) say how it reports and whether it admits its caller. A member open
// to every caller reaches no key and changes nothing: it runs for anyone,
// without asking who calls. Any other member first admits its caller: one
// that is refused gets status::kPageNotAllowed and nothing else happens: no
// module is loaded, no out value is written but `statusOut`, the member's
// own copy of its status where it has one.
template <class Body>
HResult memberEdge(const Env& env, MemberId member, Body&& body, int32_t* statusOut = nullptr) noexcept {
  const MemberTraits& traits = traitsOf(member);
  try {
    if (traits.open) return body();
    const CallerContext caller = callerOf(env);
    const Admission admitted = admitWithConsent(env, caller);
    if (admitted.code != status::kOk) {
      if (statusOut) *statusOut = admitted.code;
      return reportAtEdge(traits.report, admitted);
    }
    const AdmittedCallerScope scope(caller);
    return body();
  } catch (...) {
    return reportAtEdge(traits.report, status::kNoMemory);
  }
}

// Hands a new BSTR of `text` to an [out] parameter; throws bad_alloc when it
// cannot be allocated, so that the member edge reports it.
void putBstr(Bstr* out, std::u16string_view text);

}  // namespace vt
