// Where a host program's configuration comes from. Windows: the real
// registry, nothing to load. Linux: the key types of the .reg file named by
// VARTOK_CONFIG, or /etc/vartok/vartok.reg, into the process's registry (a
// missing file is an empty configuration); the origin policy under
// `policyKey` from the machine's file only (platform/machine_policy.h): a
// policy in VARTOK_CONFIG's file is no policy.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vt {

struct ConfigStatus {
  bool unreadable = false;
  std::string detail;  // for the host's standard error (the browser's log)
};

ConfigStatus loadConfiguration(Registry& registry, std::u16string_view policyKey);

// One host serves the browser for as long as pages use it: before each
// request it takes a changed configuration, as the control reads the
// registry at every call. Linux: when a file loadConfiguration read (or
// found missing) changed since, the registry is emptied and loaded again,
// and the new status returned; nullopt when nothing changed. Windows:
// always nullopt (the registry is read at every call).
std::optional<ConfigStatus> reloadChangedConfiguration(Registry& registry, std::u16string_view policyKey);

}  // namespace vt
