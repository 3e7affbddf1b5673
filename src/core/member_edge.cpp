#include "core/member_edge.h"

#include "core/diagnostic_log.h"
#include "core/origin.h"
#include "core/origin_policy.h"

namespace vt {

namespace {
thread_local const CallerContext* tAdmitted = nullptr;
}  // namespace

std::optional<std::string> CallerContext::pageOrigin() const {
  if (kind != Kind::Page || !readable || addresses.empty()) return std::nullopt;
  return originOf(addresses.front());
}

CallerContext callerOf(const Env& env) { return env.caller ? env.caller->context() : CallerContext::local(); }

StatusCode admitCaller(const Env& env, const CallerContext& caller) {
  if (caller.isLocal()) return status::kOk;
  // A page whose addresses the host could not read cannot be checked, nor
  // shown to anyone who would allow it: refused even without a policy.
  if (!caller.readable || caller.addresses.empty()) {
    env.log.write("vartok: _checkOrigin", "page not allowed: origin = (no page address)");
    return status::kPageNotAllowed;
  }
  return checkOrigins(env, caller.addresses, caller.withoutPolicy);
}

const CallerContext& admittedCaller() noexcept {
  static const CallerContext kLocal;
  return tAdmitted ? *tAdmitted : kLocal;
}

AdmittedCallerScope::AdmittedCallerScope(const CallerContext& caller) noexcept : previous_(tAdmitted) {
  tAdmitted = &caller;
}
AdmittedCallerScope::~AdmittedCallerScope() { tAdmitted = previous_; }

void putBstr(Bstr* out, std::u16string_view text) {
  Bstr b = allocBstr(text);
  if (!b) throw std::bad_alloc();
  *out = b;
}

}  // namespace vt
