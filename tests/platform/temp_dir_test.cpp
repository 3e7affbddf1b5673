// The tests' own temporary folder: each one is a new folder, removed at the
// end, and one that cannot be made fails the test that asked for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "modules/softkey/set_env.h"
#include "support/temp_dir.h"

namespace {

using softkey::test::setEnv;

// The settings the system's temporary folder is read from, restored after.
struct TemporaryFolderSettings {
  static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
  std::optional<std::string> saved[3];
  TemporaryFolderSettings() {
    for (int i = 0; i < 3; ++i)
      if (const char* v = std::getenv(kNames[i])) saved[i] = v;
  }
  void pointAt(const std::string& folder) {
    for (const char* name : kNames) setEnv(name, folder.c_str());
  }
  ~TemporaryFolderSettings() {
    for (int i = 0; i < 3; ++i) setEnv(kNames[i], saved[i] ? saved[i]->c_str() : nullptr);
  }
};

TEST(TempDir, EachIsANewFolderRemovedAtTheEnd) {
  std::filesystem::path first, second;
  {
    vt::test::TempDir a, b;
    first = a.path(), second = b.path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_directory(first));
    EXPECT_TRUE(std::filesystem::is_directory(second));
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(TempDir, AFolderThatCannotBeMadeFailsNotLoops) {
  vt::test::TempDir outer;
  std::ofstream(outer.path() / "file") << "x";
  const struct {
    const char* name;
    std::filesystem::path folder;
  } cases[] = {
      {"a missing temporary folder", outer.path() / "missing"},
      {"a temporary folder that is a file", outer.path() / "file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolderSettings settings;
    settings.pointAt(c.folder.string());
    EXPECT_THROW(vt::test::TempDir{}, std::filesystem::filesystem_error);
  }
}

}  // namespace
