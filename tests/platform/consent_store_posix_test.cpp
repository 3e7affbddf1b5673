// The Linux consent file in a configuration folder of the test's own
// (XDG_CONFIG_HOME, HOME): its modes, links, and a file it cannot read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/consent_store.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

class ConsentFileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::create_directory(dir.path() / "home");
  }
  void TearDown() override {
    const char* names[] = {"HOME", "XDG_CONFIG_HOME"};
    for (int i = 0; i < 2; ++i)
      saved_[i] ? ::setenv(names[i], saved_[i]->c_str(), 1) : ::unsetenv(names[i]);
  }
  std::filesystem::path folder() const { return dir.path() / "home" / ".config" / "vartok"; }
  std::filesystem::path file() const { return folder() / "consent"; }
  static mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string text() const {
    std::ifstream in(file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::TempDir dir;
  ConsentStore& store = systemConsentStore();

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(ConsentFileStore, KeepsAnswersInAFileOnlyThePersonMayReadAndWithdrawsThem) {
  std::optional<ConsentRecord> answer;
  ASSERT_TRUE(store.lookup("https://bank.example", answer)) << "no folder yet: no answers";
  EXPECT_FALSE(answer);
  EXPECT_FALSE(std::filesystem::exists(folder())) << "reading makes nothing";
  ASSERT_TRUE(store.remember("https://bank.example", ConsentRecord::Allow)) << store.lastError();
  ASSERT_TRUE(store.remember("https://forum.example", ConsentRecord::Deny)) << store.lastError();
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(folder().parent_path()), 0700u);
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_NE(text().find("\nallow https://bank.example\ndeny https://forum.example\n"), std::string::npos) << text();
  EXPECT_FALSE(std::filesystem::exists(folder() / "consent.new"));
  ASSERT_TRUE(store.lookup("https://forum.example", answer));
  EXPECT_EQ(answer, ConsentRecord::Deny);

  bool found = false;
  ASSERT_TRUE(store.revoke("https://forum.example", found));
  EXPECT_TRUE(found);
  ASSERT_TRUE(store.revoke("https://forum.example", found));
  EXPECT_FALSE(found);
  std::vector<ConsentEntry> entries;
  ASSERT_TRUE(store.list(entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].origin, "https://bank.example");
}

TEST_F(ConsentFileStore, XdgConfigHomeIsTheFolderWhenItIsAbsolute) {
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "xdg").c_str(), 1);
  ASSERT_TRUE(store.remember("https://bank.example", ConsentRecord::Allow)) << store.lastError();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "xdg" / "vartok" / "consent"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ASSERT_TRUE(store.remember("https://bank.example", ConsentRecord::Allow)) << store.lastError();
  EXPECT_TRUE(std::filesystem::exists(file())) << "a relative one is ignored, as the XDG rules say";
}

// Every state the answers cannot be trusted in: reading is refused (the
// caller takes it as a denial) and nothing is overwritten.
TEST_F(ConsentFileStore, AnswersThatCannotBeTrustedAreNotRead) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> make;
  };
  const Case cases[] = {
      {"the file a link", [](auto&, auto& f) {
         std::ofstream(f.string() + ".real") << "allow https://bank.example\n";
         std::filesystem::create_symlink(f.string() + ".real", f);
       }},
      {"the folder a link", [](auto& d, auto&) {
         std::filesystem::rename(d, d.string() + ".real");
         std::filesystem::create_directory_symlink(d.string() + ".real", d);
       }},
      {"the file open to others", [](auto&, auto& f) {
         std::ofstream(f) << "allow https://bank.example\n";
         ::chmod(f.c_str(), 0644);
       }},
      {"the folder writable by others", [](auto& d, auto& f) {
         std::ofstream(f) << "allow https://bank.example\n";
         ::chmod(f.c_str(), 0600);
         ::chmod(d.c_str(), 0777);
       }},
      {"the file malformed", [](auto&, auto& f) {
         std::ofstream(f) << "allow https://bank.example\nyes please\n";
         ::chmod(f.c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "home" / ".config");
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    c.make(folder(), file());
    std::optional<ConsentRecord> answer;
    EXPECT_FALSE(store.lookup("https://bank.example", answer));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(store.lastError().empty());
    EXPECT_FALSE(store.remember("https://forum.example", ConsentRecord::Deny)) << "never overwritten";
    bool found = false;
    EXPECT_FALSE(store.revoke("https://bank.example", found));
  }
}

TEST_F(ConsentFileStore, WithNoHomeThereIsNoStore) {
  ::unsetenv("HOME");
  std::optional<ConsentRecord> answer;
  EXPECT_FALSE(store.lookup("https://bank.example", answer));
  EXPECT_NE(store.lastError().find("no home folder"), std::string::npos) << store.lastError();
  EXPECT_FALSE(store.remember("https://bank.example", ConsentRecord::Allow));
}

}  // namespace
}  // namespace vt
