// Linux: the records' descriptor is a duplicate of the original standard
// output; descriptor 1 then points at standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/child/protocol_channel.h"

namespace vt::modcheck {
namespace {
int channel = STDOUT_FILENO;
}

void takeProtocolChannel() noexcept {
  std::fflush(stdout);
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return;
  channel = fd;
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

void writeProtocol(const char* data, std::size_t n) noexcept {
  while (n > 0) {
    const ssize_t w = write(channel, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace vt::modcheck
