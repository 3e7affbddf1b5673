#include <windows.h>
#include <objbase.h>
#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "platform/host_process.h"

namespace vt {

void setBinaryStdio() noexcept {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void startHostProcess() noexcept { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

}  // namespace vt
