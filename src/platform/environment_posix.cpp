#include <cstdlib>

#include "platform/environment.h"

namespace vt {

std::string environmentSetting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace vt
