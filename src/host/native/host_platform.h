// What differs between the Windows and the Linux host: standard input and
// output as byte streams, and where the configuration comes from.
#pragma once
#include <optional>
#include <string>

#include "host/native/wire_message.h"
#include "platform/registry.h"

namespace vt::native {

// Standard input and output, switched to binary mode where the C runtime
// translates (Windows: otherwise a length holding 0x1A reads as the end of
// input and CR LF translation corrupts the rest).
ByteSource& standardInput();
ByteSink& standardOutput();

// Once, before the first request. Windows: COM for the calling thread, for
// the error information members raise.
void startHostProcess() noexcept;

struct ConfigStatus {
  bool unreadable = false;
  std::string detail;  // for the host's standard error (the browser's log)
};

// Windows: the real registry, nothing to load. Linux: the key types of the
// .reg file named by VARTOK_CONFIG, or /etc/vartok/vartok.reg, into the
// process's registry (a missing file is an empty configuration); the origin
// policy from the machine's file only (platform/machine_policy.h): a policy
// in VARTOK_CONFIG's file is no policy.
ConfigStatus loadConfiguration(Registry& registry);

// One host serves the browser for as long as pages use it: before each
// request it takes a changed configuration, as the control reads the
// registry at every call. Linux: when a file loadConfiguration read (or
// found missing) changed since, the registry is emptied and loaded again,
// and the new status returned; nullopt when nothing changed. Windows:
// always nullopt (the registry is read at every call).
std::optional<ConfigStatus> reloadChangedConfiguration(Registry& registry);

}  // namespace vt::native
