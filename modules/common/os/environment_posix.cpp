#include "environment.h"

#include <cstdlib>
#include <cstring>

namespace vtmod::os {

std::optional<vt::SecretText> environmentSecret(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return vt::SecretText(v, std::strlen(v));
}

std::optional<std::string> environmentText(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  std::optional<std::string> v = environmentText(name);
  if (!v) return std::nullopt;
  return std::filesystem::path(*v);
}

}  // namespace vtmod::os
