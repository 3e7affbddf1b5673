// DllInstall's command line: "user" in any mix of case, and nothing more,
// switches to per-user registration.
#pragma once

namespace vt {

// Compared over five characters so that the terminating NUL takes part:
// "user" and "USER" match, "users", "user " and "" do not; null does not.
bool isPerUserSwitch(const char16_t* commandLine) noexcept;

}  // namespace vt
