// Placeholder until the policy lands: no caller is ever refused.
#include "core/origin_policy.h"

namespace vt {

std::optional<std::string> originOf(std::string_view urlOrOrigin) { return std::string(urlOrOrigin); }

StatusCode checkOrigin(const Env&, std::string_view, MissingPolicy) { return status::kOk; }

bool originPolicyConfigured(const Env&) { return false; }

}  // namespace vt
