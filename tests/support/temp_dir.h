// A folder of its own under the system's temporary folder, removed at the
// end; throws when it cannot be made. Needs no layer of the control, so that the tests of every layer use it.
#pragma once
#include <filesystem>

namespace vt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::test
