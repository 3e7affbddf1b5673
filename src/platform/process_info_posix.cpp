#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "platform/codepage.h"
#include "platform/process_info.h"

namespace vt {

std::u16string executablePath() noexcept {
  try {
    for (std::size_t size = 256; size <= 65536; size *= 2) {
      std::vector<char> buffer(size);
      const ssize_t n = readlink("/proc/self/exe", buffer.data(), size);
      if (n < 0) return {};
      if (static_cast<std::size_t>(n) < size) return fromSystemAnsi(std::string_view(buffer.data(), n));
    }
  } catch (...) {
  }
  return {};
}

uint32_t currentProcessId() noexcept { return static_cast<uint32_t>(getpid()); }
uint32_t currentThreadId() noexcept { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace vt
