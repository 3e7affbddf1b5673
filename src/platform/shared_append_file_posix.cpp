#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_append_file.h"

namespace vt {

// O_APPEND: every write goes to the file's end, also between processes.
SharedAppendFile::SharedAppendFile(const std::string& path) noexcept
    : handle_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}

SharedAppendFile::~SharedAppendFile() {
  if (isOpen()) ::close(static_cast<int>(handle_));
}

bool SharedAppendFile::isOpen() const noexcept { return handle_ >= 0; }

bool SharedAppendFile::append(std::string_view bytes) noexcept {
  if (!isOpen()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace vt
