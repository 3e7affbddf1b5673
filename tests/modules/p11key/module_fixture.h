// The PKCS#11 key's module file, loaded through the real loader, over a
// PKCS#11 library the test names (a copy of fakep11 of its own, or
// SoftHSM2), with no PIN settings.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vartok/key_module.h"
#include "library_setting.h"
#include "platform/module_loader.h"
#include "set_env.h"
#include "support/control_fixture.h"
#include "support/path_text.h"

namespace p11key::test {

using softkey::test::setEnv;

class P11ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("VARTOK_P11_PIN", nullptr);
    setEnv("VARTOK_P11_SO_PIN", nullptr);
#ifdef FAKE_PINENTRY
    // Never the system's pinentry: a prompt the tests script, cancelling
    // unless a test says otherwise. (Windows tests never reach the prompt.)
    setEnv("VARTOK_PINENTRY", FAKE_PINENTRY);
    setEnv("FAKE_PINENTRY_MODE", "cancel");
#endif
    const std::string path = std::string(VT_MODULES_DIR) + "/VtP11Key" + VT_MODULE_SUFFIX;
    module = vt::systemModuleLoader().load(vt::test::pathText(path));
    ASSERT_TRUE(module);
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();  // the kept logins are the process's
  }
  void TearDown() override {
    if (module) fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    setLibrary(dir.path(), "");
  }

  template <class Fn>
  Fn fn(const char* name) {
    void* p = module ? module->symbol(name) : nullptr;
    EXPECT_TRUE(p) << name;
    return reinterpret_cast<Fn>(p);
  }

  // Text answers through a size query first, as the control asks.
  int text(const char* exportName, std::string& out) {
    auto call = fn<VtGetMediaIDFn>(exportName);
    int size = 0;
    int c = call(nullptr, &size);
    if (c != 0) return c;
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 0);
    c = call(buffer.data(), &size);
    if (c == 0) out.assign(buffer.data(), static_cast<std::size_t>(size));
    return c;
  }
  int mediaIds(std::string& out) { return text("GetMediaID", out); }
  int certDns(const char* serial, std::string& out) {
    auto call = fn<VtGetAllCertDNFn>("getAllCertDN");
    int size = 0;
    int c = call(serial, nullptr, &size);
    if (c != 0) return c;
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 0);
    c = call(serial, buffer.data(), &size);
    if (c == 0) out.assign(buffer.data(), static_cast<std::size_t>(size));
    return c;
  }
  int createPkcs10(const char* serial, const std::string& request, std::string& out) {
    std::vector<unsigned char> buffer(4096, 0);
    int size = 4096;
    const int c = fn<VtCreatePKCS10Fn>("CreatePKCS10")(request.data(), static_cast<int>(request.size()), serial,
                                                        buffer.data(), &size);
    if (c == 0) out.assign(reinterpret_cast<char*>(buffer.data()), static_cast<std::size_t>(size));
    return c;
  }
  int initCard(const char* serial, const char* pin) { return fn<VtInitCardFn>("InitCard")(serial, pin, pin); }
  int check(const char* name) {
    char buffer[1024] = {};
    return fn<VtCheckFn>(name)(buffer);
  }

  static std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  vt::test::TempDir dir;
  std::unique_ptr<vt::LoadedModule> module;
};

// Over a copy of fakep11 in the test's own folder, with its .cfg settings.
class FakeTokenTest : public P11ModuleTest {
 protected:
  void SetUp() override {
    P11ModuleTest::SetUp();
    const std::filesystem::path from = std::string(VT_MODULES_DIR) + "/fakep11" + VT_MODULE_SUFFIX;
    library = dir.path() / ("fakep11" + std::string(VT_MODULE_SUFFIX));
    std::error_code ec;
    std::filesystem::copy_file(from, library, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
    setLibrary(dir.path(), library.string());
  }
  void settings(const std::string& lines) { std::ofstream(library.string() + ".cfg") << lines; }
  std::string calls() { return readAll(library.string() + ".calls"); }

  std::filesystem::path library;
};

}  // namespace p11key::test
