// A file replaced whole or not at all, with nothing left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/replace_file.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

fs::path withNew(fs::path p) { return p += ".new"; }

TEST(ReplaceFile, WritesTheWholeTextAndLeavesNoTemporary) {
  struct Case {
    const char* what;
    const char* target;  // under the test's folder
    const char* before;  // null: no file yet
    std::string text;
  };
  const Case cases[] = {
      {"a new file in folders yet to be made", "a/b/manifest.json", nullptr, "{\"name\":\"x\"}\n"},
      {"a longer file replaced by a shorter one", "manifest.json", "0123456789abcdef", "short"},
      {"text with a NUL and CR LF kept byte for byte", "bytes.bin", "old", std::string("x\0y\r\nz", 6)},
      {"an empty text", "empty.json", "something", ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path target = dir.path() / c.target;
    if (c.before) put(target, c.before);
    std::string error;
    ASSERT_TRUE(replaceFile(target, c.text, error)) << c.what << ": " << error;
    EXPECT_EQ(contents(target), c.text) << c.what;
    EXPECT_FALSE(fs::exists(withNew(target))) << c.what;
  }
}

TEST(ReplaceFile, AFailureSaysWhyAndLeavesTheTargetAsItWas) {
  test::TempDir dir;
  // The target's folder is a file: nothing can be written under it.
  const fs::path notAFolder = dir.path() / "plain";
  put(notAFolder, "kept");
  std::string error;
  EXPECT_FALSE(replaceFile(notAFolder / "manifest.json", "{}", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(contents(notAFolder), "kept");

  // The target is a folder that holds a file: the rename over it fails.
  const fs::path folder = dir.path() / "taken";
  fs::create_directories(folder);
  put(folder / "inside", "kept");
  error.clear();
  EXPECT_FALSE(replaceFile(folder, "{}", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(contents(folder / "inside"), "kept");
  EXPECT_FALSE(fs::exists(withNew(folder)));
}

}  // namespace
}  // namespace vt
