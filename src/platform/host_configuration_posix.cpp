#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "platform/environment.h"
#include "platform/host_configuration.h"
#include "platform/machine_policy.h"
#include "platform/memory_registry.h"

namespace vt {

namespace {
constexpr const char* kDefaultConfig = "/etc/vartok/vartok.reg";

// What tells a file's change: its identity, size and times (none: missing).
struct FileStamp {
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime = 0, ctime = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  FileStamp f;
  if (::stat(path.c_str(), &st) != 0) return f;
  f.present = true;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.size = st.st_size;
  f.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  f.ctime = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return f;
}

std::string namedOr(const char* variable, const char* fallback) {
  std::string named = environmentSetting(variable);
  return named.empty() ? fallback : named;
}

// The files as they were at the last load.
std::vector<FileStamp> stampsOfConfiguration() {
  return {stampOf(namedOr("VARTOK_CONFIG", kDefaultConfig)), stampOf(machinePolicyFile())};
}
std::vector<FileStamp> g_loaded;
}  // namespace

// The key types from VARTOK_CONFIG (tests) or the machine's file; the policy
// from the machine's file only, whatever the other named.
ConfigStatus loadConfiguration(Registry& registry, std::u16string_view policyKey) {
  g_loaded = stampsOfConfiguration();
  ConfigStatus s;
  const std::string path = namedOr("VARTOK_CONFIG", kDefaultConfig);
  std::error_code ec;
  std::string error;
  if (!std::filesystem::exists(path, ec) && !ec) {
    // no file: no key types
  } else if (ec || !loadRegFileFromPath(registry, path, error)) {
    s.unreadable = true;
    s.detail = path + ": " + (ec ? ec.message() : error);
    return s;
  }
  const MachinePolicyStatus policy = loadMachinePolicy(registry, policyKey);
  if (policy.bad) {
    s.unreadable = true;
    s.detail = policy.detail;
  }
  // Loaded: until a reload clears it between two messages, nothing changes
  // the configuration, and the members read it without a lock.
  if (auto* memory = dynamic_cast<MemoryRegistry*>(&registry)) memory->seal(Hive::LocalMachine);
  return s;
}

std::optional<ConfigStatus> reloadChangedConfiguration(Registry& registry, std::u16string_view policyKey) {
  if (stampsOfConfiguration() == g_loaded) return std::nullopt;
  if (auto* memory = dynamic_cast<MemoryRegistry*>(&registry)) memory->clear();
  return loadConfiguration(registry, policyKey);
}

}  // namespace vt
