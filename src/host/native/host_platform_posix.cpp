#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/origin_policy.h"
#include "host/native/host_platform.h"
#include "platform/machine_policy.h"
#include "platform/memory_registry.h"

namespace vt::native {

void setBinaryStdio() noexcept {}

void startHostProcess() noexcept {}

namespace {
constexpr const char* kDefaultConfig = "/etc/vartok/vartok.reg";
}

// The key types from VARTOK_CONFIG (tests) or the machine's file; the policy
// from the machine's file only, whatever the other named.
ConfigStatus loadConfiguration(Registry& registry) {
  ConfigStatus s;
  const char* named = std::getenv("VARTOK_CONFIG");
  const std::string path = named && *named ? named : kDefaultConfig;
  std::error_code ec;
  std::string error;
  if (!std::filesystem::exists(path, ec) && !ec) {
    // no file: no key types
  } else if (ec || !loadRegFileFromPath(registry, path, error)) {
    s.unreadable = true;
    s.detail = path + ": " + (ec ? ec.message() : error);
    return s;
  }
  const MachinePolicyStatus policy = loadMachinePolicy(registry, kOriginPolicyKey);
  if (policy.bad) {
    s.unreadable = true;
    s.detail = policy.detail;
  }
  return s;
}

}  // namespace vt::native
