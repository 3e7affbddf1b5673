#include <windows.h>
#include <objbase.h>
#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "host/native/host_platform.h"

namespace vt::native {

void setBinaryStdio() noexcept {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void startHostProcess() noexcept { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

// The control's own keys in the real registry, in this program's view (the
// x86 host reads what the 32-bit control reads).
ConfigStatus loadConfiguration(Registry&) { return {}; }

std::optional<ConfigStatus> reloadChangedConfiguration(Registry&) { return std::nullopt; }

}  // namespace vt::native
