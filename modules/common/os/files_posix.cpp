#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "environment.h"
#include "files.h"

namespace vtmod::os {

std::optional<std::filesystem::path> userDataFolder(std::string_view part) {
  // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
  if (auto xdg = environmentText("XDG_DATA_HOME"); xdg && xdg->front() == '/')
    return std::filesystem::path(*xdg) / "vartok" / part;
  const auto home = environmentText("HOME");
  if (!home || home->front() != '/') return std::nullopt;
  return std::filesystem::path(*home) / ".local/share/vartok" / part;
}

bool makePrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !makePrivateFolders(folder.parent_path()))
    return false;
  // The mode asked for is cut by the umask only to less, never to more.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return std::filesystem::is_directory(folder, ec);
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temp = temporaryBeside(target);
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
  ok = ok && replaceFile(temp, target);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

namespace {
// A rename is on disk once its folder is flushed too.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  syncFolder(to.parent_path());
  return true;
}

}  // namespace vtmod::os
