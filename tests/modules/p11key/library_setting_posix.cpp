#include <cstdlib>
#include <fstream>

#include "library_setting.h"

namespace p11key::test {
void setLibrary(const std::filesystem::path& workDir, const std::string& library) {
  const std::filesystem::path conf = workDir / "p11key.conf";
  std::ofstream(conf) << (library.empty() ? "" : "Library = " + library + "\n");
  ::setenv("VARTOK_P11_CONF", conf.c_str(), 1);
}
}  // namespace p11key::test
