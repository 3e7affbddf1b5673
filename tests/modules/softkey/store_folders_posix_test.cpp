// Where the store's folders come from on Linux and who may read them: every
// folder the store makes is the user's alone, whatever the umask, and with
// no home folder there is no store at all (never one under /tmp).
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"
#include "key_store.h"
#include "softkey_status.h"

namespace softkey::test {
namespace {

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st = {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// HOME and XDG_DATA_HOME as they were before a test changed them, so that
// the tests after it in the same process see the user's own.
class SavedHome {
 public:
  SavedHome() {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~SavedHome() {
    for (const auto& [name, value] : saved_) setEnv(name, value ? value->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(StoreFolders, EveryFolderIsTheUsersAlone) {
  vt::test::TempDir dir;
  const mode_t before = ::umask(022);  // the usual one, which leaves folders readable to all
  KeyStore store(dir.path() / "data" / "vartok" / "store");
  ASSERT_EQ(store.plug("SK-F", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.plug("SK-G", kDefaultCspName), code::kOk);
  ASSERT_EQ(store.unplug("SK-G"), code::kOk);
  ::umask(before);
  for (const char* folder : {"data", "data/vartok", "data/vartok/store", "data/vartok/store/SK-F",
                             "data/vartok/store/SK-F/objects", "data/vartok/store/.locks",
                             "data/vartok/store/.unplugged", "data/vartok/store/.unplugged/SK-G"}) {
    EXPECT_EQ(modeOf(dir.path() / folder), 0700u) << folder;
  }
}

TEST(StoreFolders, TheDefaultStoreNeedsAnAbsoluteHomeOrDataFolder) {
  const SavedHome saved;
  const struct {
    const char* what;
    const char* xdg;
    const char* home;
    const char* root;  // null: no store
  } cases[] = {
      {"the data folder", "/data/alice", "/home/alice", "/data/alice/vartok/softkey"},
      {"the home folder", nullptr, "/home/alice", "/home/alice/.local/share/vartok/softkey"},
      {"a relative data folder is ignored", "data", "/home/alice", "/home/alice/.local/share/vartok/softkey"},
      {"no home", nullptr, nullptr, nullptr},
      {"an empty home", "", "", nullptr},
      {"a relative home", nullptr, "alice", nullptr},
  };
  for (const auto& c : cases) {
    setEnv("XDG_DATA_HOME", c.xdg);
    setEnv("HOME", c.home);
    const auto root = defaultStoreRoot();
    EXPECT_EQ(root ? root->string() : std::string("none"), c.root ? c.root : "none") << c.what;
  }
}

class NoHomeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    setEnv("VARTOK_SOFTKEY_STORE", nullptr);
    setEnv("HOME", nullptr);
    setEnv("XDG_DATA_HOME", nullptr);
  }
  const SavedHome saved;  // made before SetUp, restored after TearDown
};

TEST_F(NoHomeTest, TheModuleServesNoKeyWithoutAHome) {
  char ids[256] = {};
  int size = sizeof ids;
  EXPECT_EQ(fn<VtGetMediaIDFn>("GetMediaID")(ids, &size), code::kNoKey);
  EXPECT_EQ(fn<VtGetListNumFn>("GetListNum")(), 0);
  EXPECT_EQ(fn<VtInitCardFn>("InitCard")("SK-H", "135790", "135790"), code::kNoKey);
  // Clearing needs no store.
  EXPECT_EQ(fn<VtClearAllPinCacheFn>("clearAllPinCache")(), code::kOk);
  EXPECT_EQ(fn<VtClearPinCacheFn>("clearPinCache")("SK-H"), code::kOk);
}

}  // namespace
}  // namespace softkey::test
