#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_append_file.h"

namespace vt {

namespace {
// O_APPEND: every write goes to the file's end, also between processes.
// Never through a link, nor into anything but a plain file (O_NONBLOCK:
// a FIFO put there must not hang the call): whoever can write to the log's
// folder must not make the control append to a file of their choosing.
intptr_t openPlainFile(const std::string& path) noexcept {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

SharedAppendFile::SharedAppendFile(const std::string& path) noexcept : handle_(openPlainFile(path)) {}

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
