// The software key's module file, loaded through the real loader, over a
// store in a temporary folder (VARTOK_SOFTKEY_STORE) and no PIN setting.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vartok/key_module.h"
#include "key_store.h"
#include "platform/module_loader.h"
#include "set_env.h"
#include "support/control_fixture.h"
#include "support/path_text.h"

namespace softkey::test {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("VARTOK_SOFTKEY_STORE", root.string().c_str());
    setEnv("VARTOK_SOFTKEY_PIN", nullptr);
    // No prompt a machine may have: without a PIN the module finds none.
    setEnv("VARTOK_PINENTRY", "/nonexistent/pinentry");
    load();
    ASSERT_TRUE(module);
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();  // the cache is the process's
  }
  void TearDown() override { setEnv("VARTOK_SOFTKEY_STORE", nullptr); }

  void load() {
    const std::string path = std::string(VT_MODULES_DIR) + "/VtSoftKey" + VT_MODULE_SUFFIX;
    module = vt::systemModuleLoader().load(vt::test::pathText(path));
  }
  template <class Fn>
  Fn fn(const char* name) {
    void* p = module ? module->symbol(name) : nullptr;
    EXPECT_TRUE(p) << name;
    return reinterpret_cast<Fn>(p);
  }

  vt::test::TempDir dir;
  std::filesystem::path root = dir.path() / "store";
  KeyStore store{root};
  std::unique_ptr<vt::LoadedModule> module;
};

}  // namespace softkey::test
