#include "support/temp_dir.h"

#include <atomic>
#include <ctime>
#include <string>
#include <system_error>

namespace vt::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  // Never a folder relative to where the test runs.
  if (ec) throw std::filesystem::filesystem_error("the system's temporary folder cannot be used", ec);
  for (int i = 0;; ++i) {
    path_ = base / ("vt-test-" + std::to_string(::time(nullptr)) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(i));
    if (std::filesystem::create_directory(path_, ec)) break;
    // Only a name another test already took is tried again (tests run as
    // processes at once, and one may even have removed its folder before
    // this one looked: "exists" then): a folder that cannot be made at all
    // (no right to write the temporary folder) fails the test that asked
    // for it, not loops.
    if (ec && ec != std::errc::file_exists)
      throw std::filesystem::filesystem_error("the test's temporary folder cannot be made", path_, ec);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vt::test
