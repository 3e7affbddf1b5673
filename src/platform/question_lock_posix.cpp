// A byte of one lock file per person, at the site's hash, locked with
// fcntl. The file stays open for the process's life: closing any descriptor
// of it would let go of every lock the process holds on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/environment.h"
#include "platform/person_folder.h"
#include "platform/question_lock.h"

namespace vt {

namespace {

// $XDG_RUNTIME_DIR, else the configuration folder the answers live in
// (made, as the store makes it, 0700).
std::string lockFolder() {
  const std::string runtime = environmentSetting("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/') return runtime;
  std::string folder, base;
  if (!personFolder(folder, &base)) return {};
  ::mkdir(base.c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::mutex gMutex;
int gFd = -1;
std::string gPath;

int lockFile() {
  const std::string folder = lockFolder();
  if (folder.empty()) return -1;
  const std::string path = folder + "/vartok-consent.lock";
  if (gFd >= 0 && path == gPath) return gFd;
  if (gFd >= 0) ::close(gFd);
  gFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  gPath = path;
  return gFd;
}

bool setLock(int fd, uint32_t at, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(at);
  l.l_len = 1;
  return ::fcntl(fd, F_SETLK, &l) == 0;
}

class ByteLock final : public QuestionLock {
 public:
  ByteLock(int fd, uint32_t at) : fd_(fd), at_(at) {}
  ~ByteLock() override {
    std::lock_guard<std::mutex> lock(gMutex);
    setLock(fd_, at_, F_UNLCK);
  }

 private:
  int fd_;
  uint32_t at_;
};

}  // namespace

std::unique_ptr<QuestionLock> lockQuestion(const std::string& origin, bool& busy) {
  busy = false;
  std::lock_guard<std::mutex> lock(gMutex);
  const int fd = lockFile();
  if (fd < 0) return nullptr;
  // Offsets below 2^31 keep to any off_t.
  const uint32_t at = questionLockHash(origin) & 0x7FFFFFFFu;
  if (!setLock(fd, at, F_WRLCK)) {
    busy = errno == EAGAIN || errno == EACCES;
    return nullptr;
  }
  return std::make_unique<ByteLock>(fd, at);
}

}  // namespace vt
