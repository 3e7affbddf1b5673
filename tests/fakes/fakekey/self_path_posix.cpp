#include <dlfcn.h>

#include "fake_config.h"

namespace fakekey {

std::string selfPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&selfPath), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace fakekey
