// Who started the host. A browser names the extension that asked for it on
// the command line: Chromium-family browsers pass its origin
// ("chrome-extension://ID/", on Windows followed by "--parent-window=N");
// Firefox passes the path of the host's manifest and then the add-on's ID.
// The host serves only its own extension: another extension that some
// manifest lets start it gets nothing from the key.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::native {

// nullopt when `args` (the arguments after the program's name) name one of
// the extension IDs of extension_ids.h in the shape its browser passes;
// otherwise why not, for the host's standard error.
std::optional<std::string> refuseStartingCaller(const std::vector<std::string_view>& args);

}  // namespace vt::native
