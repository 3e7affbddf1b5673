// The call path against real module files built from modules/, loaded through
// the real loader, with the configuration in the process's real registry
// (the Win32 registry under Wine, the in-memory one on Linux).
#include <fstream>

#include "core/error_no.h"
#include "core/key_type_registry.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "support/control_fixture.h"
#include "support/path_text.h"

namespace vt::test {
namespace {

std::string modulePath(const char* name) { return std::string(VT_MODULES_DIR) + "/" + name + VT_MODULE_SUFFIX; }

// Tests run in parallel processes: each has a copy of the module of its own
// (so its .cfg and .calls are its own) and a type code no other test uses.
class RealModuleTest : public ::testing::Test {
 protected:
  void use(std::u16string_view code) {
    subkeyPath_ = std::u16string(kConfigKeyPath) + u"\\VtTst" + std::u16string(code);
    const std::filesystem::path copy = dir_.path() / (std::string("fakekey") + VT_MODULE_SUFFIX);
    std::filesystem::copy_file(modulePath("fakekey"), copy);
    module_ = copy;
    cfg_ = std::filesystem::path(module_) += ".cfg";
    calls_ = std::filesystem::path(module_) += ".calls";
    ASSERT_EQ(writeString(systemRegistry(), Hive::LocalMachine, subkeyPath_, u"TEVHardCtrlPath", pathText(module_)),
              kRegOk);
  }
  void SetUp() override { setErrorNo(0); }
  void TearDown() override {
    if (!subkeyPath_.empty()) systemRegistry().deleteTree(Hive::LocalMachine, subkeyPath_);
  }
  void answer(const std::string& cfg) { std::ofstream(cfg_, std::ios::binary) << cfg; }
  std::string calls() {
    std::ifstream in(calls_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir_;
  std::u16string subkeyPath_;
  std::filesystem::path module_;
  TempDir logDir;
  FixedClock clock;
  DiagnosticLog log{(logDir.path() / "Ardel_TEV.log").string(), clock};
  Env env{systemRegistry(), systemModuleLoader(), log};
  Control control{env};
  std::filesystem::path cfg_, calls_;
};

TEST_F(RealModuleTest, GetIDValueThroughTheRealLoaderAndRegistry) {
  use(u"Zq");
  answer("GetIDValue hex=01ABFF\n");
  Bstr id = nullptr;
  ASSERT_EQ(control.GetIDValue(In(u"Zq"), In(u"SN-7"), &id), kSOk);
  EXPECT_EQ(take(id), u"01ABFF");
  EXPECT_EQ(errorNo(), 0);
  EXPECT_EQ(calls(),
            "GetIDValue media=534E2D37 out=null size=0\n"
            "GetIDValue media=534E2D37 out=buf size=3\n");
}

TEST_F(RealModuleTest, ModuleCodesAndCallPathFailuresReachErrorNo) {
  use(u"Zr");
  answer("GetIDValue qret=-200\n");
  Bstr id = nullptr;
  EXPECT_EQ(control.GetIDValue(In(u"Zr"), In(u"SN"), &id), -200);
  EXPECT_EQ(errorNo(), -200);

  // Copies in the test's own temporary folder: the control reads module
  // paths of at most 127 characters, and the build folder may be deeper.
  const std::filesystem::path bare = dir_.path() / (std::string("fakebare") + VT_MODULE_SUFFIX);
  std::filesystem::copy_file(modulePath("fakebare"), bare);
  writeString(systemRegistry(), Hive::LocalMachine, subkeyPath_, u"TEVHardCtrlPath", pathText(bare));
  EXPECT_EQ(control.GetIDValue(In(u"Zr"), In(u"SN"), &id), -10001);

  writeString(systemRegistry(), Hive::LocalMachine, subkeyPath_, u"TEVHardCtrlPath",
              pathText(dir_.path() / (std::string("no-such-module") + VT_MODULE_SUFFIX)));
  EXPECT_EQ(control.GetIDValue(In(u"Zr"), In(u"SN"), &id), -10000);
  EXPECT_EQ(id, nullptr);
}

}  // namespace
}  // namespace vt::test
