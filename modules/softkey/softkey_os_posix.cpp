// The software key's OS seam on Linux.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes.h"
#include "softkey_os.h"

namespace softkey::os {

std::filesystem::path defaultStoreRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vartok/softkey";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/vartok/softkey";
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::filesystem::path(v);
}

std::optional<vt::SecretText> environmentSecret(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return vt::SecretText(v, std::strlen(v));
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::string temp = target.string() + ".tmp-" + toHex(randomBytes(6));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The shared object is linked with -z nodelete, which does this.
void keepModuleLoaded() {}

}  // namespace softkey::os
