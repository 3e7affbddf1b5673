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
  for (int i = 0;; ++i) {
    path_ = base / ("vt-test-" + std::to_string(::time(nullptr)) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(i));
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vt::test
