// The origin policy: which web origins may use the control. An administrator
// sets it machine-wide, HKLM\SOFTWARE\Orvane\VartokPolicy, value
// AllowedOrigins (REG_MULTI_SZ, one pattern per string); it is read at every
// call so that a change takes effect at once. On Linux the hosts load it from
// the machine's file only (platform/machine_policy.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/caller.h"
#include "core/env.h"
#include "core/status.h"

namespace vt {

// HKLM's key of the policy, for the hosts that load it (platform/machine_policy.h).
inline constexpr std::u16string_view kOriginPolicyKey = u"SOFTWARE\\Orvane\\VartokPolicy";

// The serialised origin of a URL or origin text, "scheme://host[:port]"
// lower-cased, host in ASCII form, default port dropped; nullopt when it has
// none that can match (opaque, user information, control characters, ...).
std::optional<std::string> originOf(std::string_view urlOrOrigin);

// status::kOk when a caller at `origin` (a URL or an origin, UTF-8) may use
// the control; status::kPageNotAllowed otherwise, with one log record naming
// the origin. Bad policy entries are logged once per call and never widen it.
StatusCode checkOrigin(const Env& env, std::string_view origin, MissingPolicy whenMissing);

// The same for a caller known by several addresses (a page's own and the
// top-level window's): allowed only when every one is; an empty list is an
// address that cannot be read. One log record names the first refused.
StatusCode checkOrigins(const Env& env, const std::vector<std::string>& urls, MissingPolicy whenMissing);

// Whether the machine has a policy at all (for the host's message to
// administrators).
bool originPolicyConfigured(const Env& env);

// The policy as an administrator checks it: each entry, and whether it is
// used or ignored as a bad entry.
struct OriginPolicyView {
  struct Entry {
    std::string text;  // UTF-8; "" for an entry that is not UTF-16
    bool used;
  };
  bool present = false;
  long readStatus = 0;  // not 0: present but unreadable, allowing nothing
  std::vector<Entry> entries;
};
OriginPolicyView describeOriginPolicy(const Env& env);

}  // namespace vt
