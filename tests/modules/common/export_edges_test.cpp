// The argument edges of every export, the same for each of our key-type
// modules: their real module files, loaded as the control loads them. A bad
// call is -1102 before the key is opened, and leaves the caller's output,
// size and result as they were. Each module runs over a key it cannot
// reach (the software key's store is a file, the PKCS#11 key's library does
// not exist), so a check made only after opening the key shows as that
// failure's code instead.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vartok/key_module.h"
#include "library_setting.h"
#include "platform/module_loader.h"
#include "set_env.h"
#include "support/control_fixture.h"
#include "support/path_text.h"

namespace vtmod::test {
namespace {

constexpr int kBadArgument = -1102;

struct Exports {
  VtGetIDValueFn getIdValue;
  VtGetPubKeySignValueFn sign;
  VtGetAllCertDNFn certDns;
  VtGetMediaIDFn mediaIds;
  VtCSPNameFn cspName;
  VtLookupByDnFn deviceSn;
  VtLookupByDnFn cspForDn;
  VtInitCardFn initCard;
  VtClearPinCacheFn clearPin;
  VtDeleteTempKeyOrCertFn remove;
  VtCreatePKCS10Fn create;
  VtWritePKCS7Fn write;
};

// What a call is given; the checks read it back afterwards.
struct Call {
  static constexpr int kSize = 64;
  static constexpr int kResult = 77;
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kSize, '#');
  char* text() { return reinterpret_cast<char*>(bytes.data()); }
  unsigned char* out() { return bytes.data(); }
  int size = kSize;
  int result = kResult;
};

class ExportEdgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The software key over a store folder that is a file.
    const std::filesystem::path store = dir.path() / "store";
    std::ofstream(store) << "not a folder";
    softkey::test::setEnv("VARTOK_SOFTKEY_STORE", store.string().c_str());
    softkey::test::setEnv("VARTOK_SOFTKEY_PIN", "1234");
    softkey::test::setEnv("VARTOK_P11_PIN", "1234");
    softkey::test::setEnv("VARTOK_P11_SO_PIN", "12345678");
    // The PKCS#11 key over a library that is not there.
    p11key::test::setLibrary(dir.path(), (dir.path() / ("missing" + std::string(VT_MODULE_SUFFIX))).string());
    for (const char* name : {"VtSoftKey", "VtP11Key"}) {
      const std::string path = std::string(VT_MODULES_DIR) + "/" + name + VT_MODULE_SUFFIX;
      modules.push_back({name, vt::systemModuleLoader().load(vt::test::pathText(path))});
      ASSERT_TRUE(modules.back().file) << path;
    }
  }
  void TearDown() override {
    p11key::test::setLibrary(dir.path(), "");
    for (const char* name : {"VARTOK_SOFTKEY_STORE", "VARTOK_SOFTKEY_PIN", "VARTOK_P11_PIN", "VARTOK_P11_SO_PIN"})
      softkey::test::setEnv(name, nullptr);
  }

  static Exports exportsOf(vt::LoadedModule& m) {
    auto fn = [&](const char* name) {
      void* p = m.symbol(name);
      EXPECT_TRUE(p) << name;
      return p;
    };
    return {reinterpret_cast<VtGetIDValueFn>(fn("GetIDValue")),
            reinterpret_cast<VtGetPubKeySignValueFn>(fn("GetPubKeySignValue")),
            reinterpret_cast<VtGetAllCertDNFn>(fn("getAllCertDN")),
            reinterpret_cast<VtGetMediaIDFn>(fn("GetMediaID")),
            reinterpret_cast<VtCSPNameFn>(fn("CSPName")),
            reinterpret_cast<VtLookupByDnFn>(fn("GetDeviceSN")),
            reinterpret_cast<VtLookupByDnFn>(fn("GetCSPName")),
            reinterpret_cast<VtInitCardFn>(fn("InitCard")),
            reinterpret_cast<VtClearPinCacheFn>(fn("clearPinCache")),
            reinterpret_cast<VtDeleteTempKeyOrCertFn>(fn("deleteTempKeyOrCert")),
            reinterpret_cast<VtCreatePKCS10Fn>(fn("CreatePKCS10")),
            reinterpret_cast<VtWritePKCS7Fn>(fn("WritePKCS7"))};
  }

  struct Module {
    const char* name;
    std::unique_ptr<vt::LoadedModule> file;
  };
  vt::test::TempDir dir;
  std::vector<Module> modules;
};

TEST_F(ExportEdgesTest, BadCallsAreRefusedBeforeTheKeyIsOpenedAndTouchNothing) {
  const std::string huge(5000, 'A');
  const std::string hugeCerts((1 << 16) + 1, 'A');
  const unsigned char random[4] = {1, 2, 3, 4};
  const unsigned char info[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  using Case = std::function<int(const Exports&, Call&)>;
  constexpr int kOffer = Call::kSize;
  const struct {
    const char* name;
    int size;  // the size variable's value going in
    Case call;
  } cases[] = {
      {"GetIDValue null media ID", kOffer, [](const Exports& e, Call& c) { return e.getIdValue(nullptr, c.out(), &c.size); }},
      {"GetIDValue oversized media ID", kOffer, [&](const Exports& e, Call& c) { return e.getIdValue(huge.c_str(), c.out(), &c.size); }},
      {"GetIDValue null size", kOffer, [](const Exports& e, Call& c) { return e.getIdValue("K1", c.out(), nullptr); }},
      {"GetIDValue negative size", -1, [](const Exports& e, Call& c) { return e.getIdValue("K1", c.out(), &c.size); }},
      {"GetPubKeySignValue null random", kOffer, [&](const Exports& e, Call& c) { return e.sign(nullptr, "K1", info, 8, c.out(), &c.size); }},
      {"GetPubKeySignValue null serial", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, nullptr, info, 8, c.out(), &c.size); }},
      {"GetPubKeySignValue null info", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, "K1", nullptr, 8, c.out(), &c.size); }},
      {"GetPubKeySignValue no info", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, "K1", info, 0, c.out(), &c.size); }},
      {"GetPubKeySignValue negative info length", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, "K1", info, -8, c.out(), &c.size); }},
      {"GetPubKeySignValue oversized info", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, "K1", info, 2049, c.out(), &c.size); }},
      {"GetPubKeySignValue null size", kOffer, [&](const Exports& e, Call& c) { return e.sign(random, "K1", info, 8, c.out(), nullptr); }},
      {"GetPubKeySignValue negative size", -1, [&](const Exports& e, Call& c) { return e.sign(random, "K1", info, 8, c.out(), &c.size); }},
      {"getAllCertDN null serial", kOffer, [](const Exports& e, Call& c) { return e.certDns(nullptr, c.text(), &c.size); }},
      {"getAllCertDN null size", kOffer, [](const Exports& e, Call& c) { return e.certDns("K1", c.text(), nullptr); }},
      {"getAllCertDN negative size", -1, [](const Exports& e, Call& c) { return e.certDns("K1", c.text(), &c.size); }},
      {"GetMediaID null size", kOffer, [](const Exports& e, Call& c) { return e.mediaIds(c.text(), nullptr); }},
      {"GetMediaID negative size", -1, [](const Exports& e, Call& c) { return e.mediaIds(c.text(), &c.size); }},
      {"CSPName null size", kOffer, [](const Exports& e, Call& c) { return e.cspName(c.text(), nullptr); }},
      {"CSPName negative size", -1, [](const Exports& e, Call& c) { return e.cspName(c.text(), &c.size); }},
      {"GetDeviceSN null DN", kOffer, [](const Exports& e, Call& c) { return e.deviceSn(nullptr, c.text(), &c.size); }},
      {"GetDeviceSN oversized DN", kOffer, [&](const Exports& e, Call& c) { return e.deviceSn(huge.c_str(), c.text(), &c.size); }},
      {"GetDeviceSN null size", kOffer, [](const Exports& e, Call& c) { return e.deviceSn("CN=a", c.text(), nullptr); }},
      {"GetCSPName null DN", kOffer, [](const Exports& e, Call& c) { return e.cspForDn(nullptr, c.text(), &c.size); }},
      {"GetCSPName negative size", -1, [](const Exports& e, Call& c) { return e.cspForDn("CN=a", c.text(), &c.size); }},
      {"InitCard null media ID", kOffer, [](const Exports& e, Call&) { return e.initCard(nullptr, "1234", "1234"); }},
      {"InitCard null PIN", kOffer, [](const Exports& e, Call&) { return e.initCard("K1", nullptr, "1234"); }},
      {"InitCard null second PIN", kOffer, [](const Exports& e, Call&) { return e.initCard("K1", "1234", nullptr); }},
      {"InitCard oversized PIN", kOffer, [&](const Exports& e, Call&) { return e.initCard("K1", huge.c_str(), huge.c_str()); }},
      {"clearPinCache null serial", kOffer, [](const Exports& e, Call&) { return e.clearPin(nullptr); }},
      {"clearPinCache oversized serial", kOffer, [&](const Exports& e, Call&) { return e.clearPin(huge.c_str()); }},
      {"deleteTempKeyOrCert null DN", kOffer, [](const Exports& e, Call& c) { return e.remove(nullptr, 4, "K1", &c.result); }},
      {"deleteTempKeyOrCert negative length", kOffer, [](const Exports& e, Call& c) { return e.remove("CN=a", -1, "K1", &c.result); }},
      {"deleteTempKeyOrCert oversized DN", kOffer, [&](const Exports& e, Call& c) { return e.remove(huge.c_str(), 5000, "K1", &c.result); }},
      {"deleteTempKeyOrCert NUL inside the DN", kOffer, [](const Exports& e, Call& c) { return e.remove("CN=a\0b", 6, "K1", &c.result); }},
      {"deleteTempKeyOrCert null serial", kOffer, [](const Exports& e, Call& c) { return e.remove("CN=a", 4, nullptr, &c.result); }},
      {"deleteTempKeyOrCert null result", kOffer, [](const Exports& e, Call&) { return e.remove("CN=a", 4, "K1", nullptr); }},
      {"CreatePKCS10 null request", kOffer, [](const Exports& e, Call& c) { return e.create(nullptr, 4, "K1", c.out(), &c.size); }},
      {"CreatePKCS10 negative length", kOffer, [](const Exports& e, Call& c) { return e.create("CN=a", -1, "K1", c.out(), &c.size); }},
      {"CreatePKCS10 oversized request", kOffer, [&](const Exports& e, Call& c) { return e.create(huge.c_str(), 5000, "K1", c.out(), &c.size); }},
      {"CreatePKCS10 NUL inside the request", kOffer, [](const Exports& e, Call& c) { return e.create("CN=a\0b", 6, "K1", c.out(), &c.size); }},
      {"CreatePKCS10 null serial", kOffer, [](const Exports& e, Call& c) { return e.create("CN=a", 4, nullptr, c.out(), &c.size); }},
      {"CreatePKCS10 null output (no size query)", kOffer, [](const Exports& e, Call& c) { return e.create("CN=a", 4, "K1", nullptr, &c.size); }},
      {"CreatePKCS10 null size", kOffer, [](const Exports& e, Call& c) { return e.create("CN=a", 4, "K1", c.out(), nullptr); }},
      {"CreatePKCS10 negative size", -1, [](const Exports& e, Call& c) { return e.create("CN=a", 4, "K1", c.out(), &c.size); }},
      {"WritePKCS7 null serial", kOffer, [](const Exports& e, Call&) { return e.write(nullptr, "AAAA", 4); }},
      {"WritePKCS7 null text", kOffer, [](const Exports& e, Call&) { return e.write("K1", nullptr, 10); }},
      {"WritePKCS7 negative length", kOffer, [](const Exports& e, Call&) { return e.write("K1", "AAAA", -1); }},
      {"WritePKCS7 oversized text", kOffer, [&](const Exports& e, Call&) { return e.write("K1", hugeCerts.c_str(), (1 << 16) + 1); }},
      {"WritePKCS7 NUL inside the text", kOffer, [](const Exports& e, Call&) { return e.write("K1", "AA\0A", 4); }},
  };
  for (auto& m : modules) {
    const Exports e = exportsOf(*m.file);
    // The fixture holds: a sound call reaches the key and fails there.
    Call sound;
    const int reached = e.getIdValue("K1", nullptr, &sound.size);
    EXPECT_NE(reached, 0) << m.name;
    EXPECT_NE(reached, kBadArgument) << m.name;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      Call call;
      call.size = c.size;
      EXPECT_EQ(c.call(e, call), kBadArgument);
      EXPECT_EQ(call.size, c.size) << "the size variable changed";
      EXPECT_EQ(call.result, Call::kResult) << "the result changed";
      EXPECT_EQ(call.bytes, std::vector<unsigned char>(Call::kSize, '#')) << "the output was written";
    }
  }
}

}  // namespace
}  // namespace vtmod::test
