#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/native/host_platform.h"
#include "platform/memory_registry.h"

namespace vt::native {

void setBinaryStdio() noexcept {}

void startHostProcess() noexcept {}

namespace {
constexpr const char* kDefaultConfig = "/etc/vartok/vartok.reg";
}

ConfigStatus loadConfiguration(Registry& registry) {
  ConfigStatus s;
  const char* named = std::getenv("VARTOK_CONFIG");
  const std::string path = named && *named ? named : kDefaultConfig;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return s;  // no file: no key types, no policy
  std::string error;
  if (ec || !loadRegFileFromPath(registry, path, error)) {
    s.unreadable = true;
    s.detail = path + ": " + (ec ? ec.message() : error);
  }
  return s;
}

}  // namespace vt::native
