// The project's own key-type modules per call through the control: the
// software key, and the PKCS#11 module over a SoftHSM2 token, beside the
// bare PKCS#11 load and call (dlopen, C_GetFunctionList, C_Initialize,
// C_GetSlotList, C_Finalize, dlclose), which runs first, before either
// module has loaded the library. The first call of each module in the
// process (getMediaID) is timed once by itself and reported as a counter;
// the benchmarks time the later calls.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "codec/utf8.h"
#include "core/control.h"
#include "core/diagnostic_log.h"
#include "core/env.h"
#include "core/key_type_registry.h"
#include "platform/bstr.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

namespace vt::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";

// The build folder may have any name: its path is converted, not widened byte by byte.
std::u16string wide(const std::string& utf8) { return utf8ToUtf16(utf8).value_or(std::u16string()); }

class Arg {
 public:
  explicit Arg(const std::u16string& s) : b_(allocBstr(s)) {}
  ~Arg() { freeBstr(b_); }
  BstrIn get() const { return b_; }

 private:
  Bstr b_;
};

// A key type 07 (the software key, a store of its own) and 08 (VtP11Key
// over a SoftHSM2 token of its own), each key initialised with PIN 246810,
// which the PIN settings give, and one EC key pair made on each.
struct World {
  World() : env{registry, systemModuleLoader(), DiagnosticLog::system()}, control(env) {
    char tmpl[] = "/tmp/vt-modbench-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "tokens");
    std::ofstream(dir / "softhsm2.conf") << "directories.tokendir = " << (dir / "tokens").string()
                                          << "\nobjectstore.backend = file\nlog.level = ERROR\n";
    std::ofstream(dir / "p11key.conf") << "Library = " << kSoftHsm << "\n";
    setenv("SOFTHSM2_CONF", (dir / "softhsm2.conf").c_str(), 1);
    setenv("VARTOK_P11_CONF", (dir / "p11key.conf").c_str(), 1);
    setenv("VARTOK_SOFTKEY_STORE", (dir / "store").c_str(), 1);
    setenv("VARTOK_PINENTRY", "/nonexistent/pinentry", 1);
    setenv("VARTOK_P11_PIN", "246810", 1);
    setenv("VARTOK_SOFTKEY_PIN", "246810", 1);
    setenv("VARTOK_P11_SO_PIN", "12345678", 1);
    const std::string init = "softhsm2-util --init-token --free --label bench --so-pin 12345678 --pin 246810 >/dev/null";
    ok = std::system(init.c_str()) == 0;
    const std::string plug = std::string("'") + VT_BUILD_DIR + "/modules/softkey-admin' plug SK-BENCH >/dev/null";
    ok = ok && std::system(plug.c_str()) == 0;
    for (auto [code, file] : {std::pair{u"07", "VtSoftKey.so"}, std::pair{u"08", "VtP11Key.so"}}) {
      const std::u16string path = std::u16string(kConfigKeyPath) + u"\\BENCH" + code;
      const std::u16string module = wide(std::string(VT_BUILD_DIR) + "/modules/" + file);
      writeString(registry, Hive::LocalMachine, path, u"TEVHardCtrlPath", module);
      writeString(registry, Hive::LocalMachine, path, u"TEVSoftCtrlPath", module);
    }
    for (const char16_t* code : {u"07", u"08"}) {
      Bstr id = nullptr;
      const auto t0 = std::chrono::steady_clock::now();
      control.getMediaID(Arg(code).get(), &id);  // the module's first call in this process
      firstCallMs[code] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      mediaId[code] = bstrWhole(id);
      freeBstr(id);
      Arg pin(u"246810");
      control.initCardWithMediaID(pin.get(), Arg(mediaId[code]).get(), Arg(code).get());
      Bstr p10 = nullptr;
      control.CreatePKCS10(Arg(u"CN=Bench;KEY=EC256;FORMAT=BASE64").get(), Arg(code).get(),
                           Arg(mediaId[code]).get(), &p10);
      request[code] = bstrWhole(p10);
      freeBstr(p10);
      ok = ok && !mediaId[code].empty() && !request[code].empty();
    }
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  MemoryRegistry registry;
  Env env;
  Control control;
  fs::path dir;
  bool ok = false;
  std::map<std::u16string, std::u16string> mediaId, request;
  std::map<std::u16string, double> firstCallMs;
};

World& world() {
  static World w;
  return w;
}

// The bare PKCS#11 floor of one call: what every module call of the
// PKCS#11 key must do before its own work.
void bareP11() {
  void* lib = dlopen(kSoftHsm, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  auto getList = reinterpret_cast<CK_RV (*)(CK_FUNCTION_LIST_PTR_PTR)>(dlsym(lib, "C_GetFunctionList"));
  CK_FUNCTION_LIST_PTR f = nullptr;
  if (getList && getList(&f) == CKR_OK && f->C_Initialize(nullptr) == CKR_OK) {
    CK_ULONG n = 0;
    f->C_GetSlotList(CK_TRUE, nullptr, &n);
    f->C_Finalize(nullptr);
  }
  dlclose(lib);
}

using Call = std::function<void(World&, const std::u16string& code)>;

const std::map<std::string, Call>& members() {
  static const std::map<std::string, Call> m = {
      {"getMediaID", [](World& w, const std::u16string& c) {
         Bstr out = nullptr;
         w.control.getMediaID(Arg(c).get(), &out);
         freeBstr(out);
       }},
      {"checkDevice", [](World& w, const std::u16string& c) {
         int32_t r;
         w.control.checkDevice(Arg(c).get(), &r);
       }},
      {"GetIDValue", [](World& w, const std::u16string& c) {
         Bstr out = nullptr;
         w.control.GetIDValue(Arg(c).get(), Arg(w.mediaId[c]).get(), &out);
         freeBstr(out);
       }},
      {"getAllCertDN", [](World& w, const std::u16string& c) {
         Bstr out = nullptr;
         w.control.getAllCertDN(Arg(c).get(), Arg(w.mediaId[c]).get(), &out);
         freeBstr(out);
       }},
      {"GetPubKeySignValue", [](World& w, const std::u16string& c) {
         Bstr out = nullptr;
         w.control.GetPubKeySignValue(Arg(c).get(), 0x01020304, Arg(w.request[c]).get(), Arg(w.mediaId[c]).get(), &out);
         freeBstr(out);
       }},
      {"clearPinCache", [](World& w, const std::u16string& c) {
         int32_t r;
         w.control.clearPinCache(Arg(c).get(), Arg(w.mediaId[c]).get(), &r);
       }},
  };
  return m;
}

}  // namespace
}  // namespace vt::bench

int main(int argc, char** argv) {
  using namespace vt::bench;
  // Registered first, so that it runs before the modules load the library.
  benchmark::RegisterBenchmark("floor/pkcs11-load-initialize-finalize", [](benchmark::State& s) {
    for (auto _ : s) bareP11();
  });
  for (const char16_t* code : {u"07", u"08"}) {
    const std::string module = code == std::u16string(u"07") ? "softkey" : "p11key";
    benchmark::RegisterBenchmark((module + "/first-call").c_str(), [code](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(world().ok);
      s.counters["first_call_ms"] = world().firstCallMs[code];
    })->Iterations(1);
    for (const auto& [name, call] : members()) {
      benchmark::RegisterBenchmark((module + "/" + name).c_str(), [code, call = call](benchmark::State& s) {
        if (!world().ok) {
          s.SkipWithError("the software key or the SoftHSM2 token could not be set up");
          return;
        }
        for (auto _ : s) call(world(), code);
      });
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
