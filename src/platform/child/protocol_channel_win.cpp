// Windows: the records' handle is the original standard output; the
// process's standard output handle and the C runtime's descriptor 1 then
// point at standard error.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/child/protocol_channel.h"

namespace vt::modcheck {
namespace {
HANDLE channel = INVALID_HANDLE_VALUE;
}

void takeProtocolChannel() noexcept {
  std::fflush(stdout);
  // A handle of our own: _dup2 below closes the one descriptor 1 holds.
  HANDLE own = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return;
  channel = own;
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  _dup2(_fileno(stderr), _fileno(stdout));
}

void writeProtocol(const char* data, std::size_t n) noexcept {
  HANDLE h = channel != INVALID_HANDLE_VALUE ? channel : GetStdHandle(STD_OUTPUT_HANDLE);
  while (n > 0) {
    DWORD w = 0;
    if (!WriteFile(h, data, static_cast<DWORD>(n), &w, nullptr) || w == 0) return;
    data += w;
    n -= w;
  }
}

}  // namespace vt::modcheck
