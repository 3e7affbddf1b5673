#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/environment.h"
#include "platform/machine_policy.h"
#include "platform/memory_registry.h"

namespace vt {

namespace {
constexpr const char* kMachineFile = "/etc/vartok/vartok.reg";
constexpr std::size_t kMaxFileBytes = 4u << 20;

FileFacts factsOf(const struct stat& st) {
  return {S_ISREG(st.st_mode), static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_mode & 07777)};
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

enum class Read { Missing, Ok, Bad };

// The file's bytes, read from the very file whose facts were checked: opened
// without following a link, its facts taken from the open descriptor.
Read readMachineFile(const std::string& path, std::string& bytes, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return Read::Missing;
    why = errno == ELOOP ? "a symbolic link, not the machine's file" : std::strerror(errno);
    return Read::Bad;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat file, folder;
  if (::fstat(fd, &file) != 0 || ::stat(folderOf(path).c_str(), &folder) != 0) {
    why = std::strerror(errno);
    return Read::Bad;
  }
  if (!isMachineFile(factsOf(file), factsOf(folder), 0)) {
    why = "not a plain file owned by root that only root may change";
    return Read::Bad;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return Read::Bad;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxFileBytes) {
      why = "larger than 4 MiB";
      return Read::Bad;
    }
  }
  return Read::Ok;
}
}  // namespace

std::string machinePolicyFile() {
  std::string path = environmentSetting("VARTOK_MACHINE_CONFIG");
  return path.empty() ? kMachineFile : path;
}

MachinePolicyStatus loadMachinePolicy(Registry& registry, std::u16string_view policyKey) {
  MachinePolicyStatus status;
  registry.deleteTree(Hive::LocalMachine, policyKey);  // whatever else named one
  const std::string path = machinePolicyFile();
  std::string bytes, why;
  const Read read = readMachineFile(path, bytes, why);
  if (read == Read::Missing) return status;
  MemoryRegistry machine;
  if (read == Read::Ok && !loadRegFile(machine, bytes, why)) {
    status.bad = true;
  } else if (read == Read::Bad) {
    status.bad = true;
  } else if (replaceKey(machine, registry, policyKey) != kRegOk) {
    status.bad = true;
    why = "its policy cannot be taken";
  }
  if (status.bad) status.detail = path + ": " + why;
  return status;
}

}  // namespace vt
