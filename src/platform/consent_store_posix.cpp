// Linux keeps the person's answers in ~/.config/vartok/consent
// ($XDG_CONFIG_HOME/vartok/consent when that is set): the folder 0700, the
// file 0600, both the person's own and never a link, replaced whole through
// a new file and a rename so that a reader never sees half of it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/consent_file.h"
#include "platform/consent_store.h"
#include "platform/person_folder.h"

namespace vt {

namespace {

constexpr const char* kFile = "consent";
constexpr const char* kNewFile = "consent.new";

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string errnoText(int e) { return std::strerror(e); }

// The store is one per process and may be used by several threads: each
// has its own last failure.
thread_local std::string error_;

class FileConsentStore final : public ConsentStore {
 public:
  bool lookup(std::string_view origin, std::optional<ConsentRecord>& answer) override {
    answer.reset();
    std::vector<ConsentEntry> entries;
    if (!list(entries)) return false;
    for (const ConsentEntry& e : entries)
      if (e.origin == origin) answer = e.answer;
    return true;
  }

  bool list(std::vector<ConsentEntry>& entries) override {
    entries.clear();
    error_.clear();
    Fd dir;
    bool missing = false;
    if (!openFolder(false, dir, missing)) return false;
    if (missing) return true;
    return readEntries(dir.fd, entries);
  }

  bool remember(std::string_view origin, ConsentRecord answer) override {
    bool found = false;
    return change(origin, &answer, found);
  }

  bool revoke(std::string_view origin, bool& found) override { return change(origin, nullptr, found); }

  std::string where() const override {
    std::string folder;
    return personFolder(folder) ? folder + "/" + kFile : std::string("~/.config/vartok/consent");
  }
  std::string lastError() const override { return error_; }

 private:
  // The folder, checked: a directory of ours that nobody else may write.
  // `create` makes it (and the configuration folder above it) with 0700.
  bool openFolder(bool create, Fd& dir, bool& missing) {
    missing = false;
    std::string folder, base;
    if (!personFolder(folder, &base)) {
      error_ = "there is no home folder (HOME is not set to an absolute path)";
      return false;
    }
    if (create) {
      if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = base + " cannot be made: " + errnoText(errno);
        return false;
      }
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = folder + " cannot be made: " + errnoText(errno);
        return false;
      }
    }
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0) {
      if (errno == ENOENT && !create) {
        missing = true;
        return true;
      }
      error_ = folder + (errno == ELOOP || errno == ENOTDIR ? " is a link or not a folder" : " cannot be opened: " + errnoText(errno));
      return false;
    }
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
      error_ = folder + " is not the person's own or others may write to it";
      return false;
    }
    return true;
  }

  bool readEntries(int dir, std::vector<ConsentEntry>& entries) {
    Fd file(::openat(dir, kFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
      if (errno == ENOENT) return true;
      error_ = where() + (errno == ELOOP ? " is a link" : " cannot be opened: " + errnoText(errno));
      return false;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      error_ = where() + " is not a file of the person's own that only they may read (mode 0600)";
      return false;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = where() + " cannot be read: " + errnoText(errno);
        return false;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
      if (text.size() > kMaxConsentFileBytes) break;
    }
    if (!parseConsentFile(text, entries)) {
      error_ = where() + " is not a list of answers (\"allow SITE\" or \"deny SITE\", one a line)";
      return false;
    }
    return true;
  }

  bool change(std::string_view origin, const ConsentRecord* answer, bool& found) {
    found = false;
    error_.clear();
    if (!storableOrigin(origin)) {
      if (!answer) return true;  // never stored
      error_ = "the site cannot be named in the store";
      return false;
    }
    Fd dir;
    bool missing = false;
    if (!openFolder(answer != nullptr, dir, missing)) return false;
    if (missing) return true;  // nothing to withdraw
    // One writer at a time: two processes remembering at once each keep
    // the other's answer.
    while (::flock(dir.fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = where() + " cannot be locked: " + errnoText(errno);
        return false;
      }
    }
    std::vector<ConsentEntry> entries;
    if (!readEntries(dir.fd, entries)) return false;  // never overwrite what cannot be read
    setConsentEntry(entries, origin, answer, found);
    if (!answer && !found) return true;
    return replace(dir.fd, formatConsentFile(entries));
  }

  bool replace(int dir, const std::string& text) {
    ::unlinkat(dir, kNewFile, 0);  // a leftover of a write that died
    Fd file(::openat(dir, kNewFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) {
      error_ = where() + ": the new file cannot be made: " + errnoText(errno);
      return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(file.fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = where() + ": the new file cannot be written: " + errnoText(errno);
        ::unlinkat(dir, kNewFile, 0);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fchmod(file.fd, 0600) != 0 || ::fsync(file.fd) != 0 || ::renameat(dir, kNewFile, dir, kFile) != 0) {
      error_ = where() + " cannot be replaced: " + errnoText(errno);
      ::unlinkat(dir, kNewFile, 0);
      return false;
    }
    ::fsync(dir);
    return true;
  }

};

}  // namespace

ConsentStore& systemConsentStore() {
  static FileConsentStore store;
  return store;
}

}  // namespace vt
