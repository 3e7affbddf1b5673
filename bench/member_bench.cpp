// Each member through the control beside its floor (floor.h), in one run:
// Google Benchmark times them; `--instructions NAME CALLS` runs one case
// CALLS times between callgrind's start and stop marks, for instruction
// counts that hold on a noisy machine.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.h"
#include "core/module_exports.h"
#include "crypto_fixtures.h"
#include "floor.h"

namespace vt::bench {
namespace {

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Texts made once with OpenSSL: requests, and a chain as PKCS#7.
struct Texts {
  std::u16string rsaRequests[3];
  std::u16string ecRequest;
  std::u16string chain3;  // root, intermediate, user
  std::vector<std::u16string> chainBySize;  // user certificates growing
  std::vector<int> chainBytes;
};

// Fixtures are made once and kept in VT_BENCH_FIXTURES when it names a
// folder, so that the runs under callgrind do not make RSA keys again.
bool loadFixture(const char* name, std::u16string& text) {
  const char* dir = std::getenv("VT_BENCH_FIXTURES");
  if (!dir) return false;
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
  if (!in) return false;
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = widen(s);
  return !s.empty();
}

void saveFixture(const char* name, const std::u16string& text) {
  const char* dir = std::getenv("VT_BENCH_FIXTURES");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
  for (char16_t c : text) out.put(static_cast<char>(c));
}

const char* const kFixtureNames[] = {"rsa0", "rsa1", "rsa2", "ec", "chain3", "size0", "size1", "size2", "size3"};

const Texts& texts() {
  static const Texts t = [] {
    Texts t;
    t.chainBySize.resize(4);
    std::u16string* slots[] = {&t.rsaRequests[0], &t.rsaRequests[1], &t.rsaRequests[2], &t.ecRequest, &t.chain3,
                               &t.chainBySize[0], &t.chainBySize[1], &t.chainBySize[2], &t.chainBySize[3]};
    bool loaded = true;
    for (int i = 0; i < 9; ++i) loaded = loadFixture(kFixtureNames[i], *slots[i]) && loaded;
    if (loaded) {
      for (const auto& c : t.chainBySize) t.chainBytes.push_back(static_cast<int>(c.size()));
      return t;
    }
    t.chainBySize.clear();
    for (int i = 0; i < 3; ++i) t.rsaRequests[i] = widen(test::base64Wrapped(test::requestDer(test::rsaKey(2048)), 64, "\r\n"));
    t.ecRequest = widen(test::pem("CERTIFICATE REQUEST", test::requestDer(test::ecP256Key())));
    EVP_PKEY* k = test::rsaKey(2048);
    X509Ptr root = test::makeCertificate("CN=Bench Root", k, "CN=Bench Root", k, 1);
    X509Ptr mid = test::makeCertificate("CN=Bench CA", k, "CN=Bench Root", k, 2);
    X509Ptr user = test::makeCertificate("CN=Bench User", k, "CN=Bench CA", k, 3);
    t.chain3 = widen(test::base64Line(test::pkcs7Der(NID_pkcs7_signed, {root.get(), mid.get(), user.get()})));
    for (std::size_t comment : {0u, 4096u, 16384u, 60000u}) {
      X509Ptr big = test::makeLargeUserCertificate(comment);
      const test::Bytes p7 = test::pkcs7Der(NID_pkcs7_signed, {root.get(), big.get()});
      t.chainBySize.push_back(widen(test::base64Wrapped(p7, 64, "\r\n")));
      t.chainBytes.push_back(static_cast<int>(t.chainBySize.back().size()));
    }
    std::u16string* made[] = {&t.rsaRequests[0], &t.rsaRequests[1], &t.rsaRequests[2], &t.ecRequest, &t.chain3,
                              &t.chainBySize[0], &t.chainBySize[1], &t.chainBySize[2], &t.chainBySize[3]};
    for (int i = 0; i < 9; ++i) saveFixture(kFixtureNames[i], *made[i]);
    return t;
  }();
  return t;
}

std::u16string joined(int rsa, bool ec) {
  std::u16string s;
  for (int i = 0; i < rsa; ++i) s += (s.empty() ? u"" : u"||") + texts().rsaRequests[i];
  if (ec) s += (s.empty() ? u"" : u"||") + texts().ecRequest;
  return s;
}

constexpr const char16_t* kType = u"00";
constexpr const char16_t* kSerial = u"BENCH-0001";

struct Case {
  std::string name;
  int types;  // configured key types
  std::function<void(BenchWorld&)> control;
  std::function<void(BenchWorld&, Floor&)> floor;
};

template <class T>
void keep(T&& v) {
  benchmark::DoNotOptimize(v);
}

void freeOut(Bstr b) {
  if (b) freeBstr(b);
}

// The floor of a walk over all types: one listing, then each type's module.
template <class Fn, class Call>
void floorWalk(BenchWorld& w, Floor& f, const char* name, Call c) {
  for (const std::u16string& path : f.listModules()) keep(f.call<Fn>(path, name, c));
}

std::vector<Case> cases() {
  std::vector<Case> all;
  auto add = [&](std::string name, int types, std::function<void(BenchWorld&)> c,
                 std::function<void(BenchWorld&, Floor&)> f) { all.push_back({std::move(name), types, c, f}); };

  add("GetIDValue", 1,
      [](BenchWorld& w) {
        static Arg type(kType), sn(kSerial);
        Bstr out = nullptr;
        keep(w.control.GetIDValue(type.get(), sn.get(), &out));
        freeOut(out);
      },
      [](BenchWorld&, Floor& f) {
        keep(f.call<VtGetIDValueFn>(f.findModule(kType), "GetIDValue", [](VtGetIDValueFn fn) {
          char serial[128] = "BENCH-0001";
          int size = 0;
          fn(serial, nullptr, &size);
          std::vector<unsigned char> out(static_cast<std::size_t>(size));
          return fn(serial, out.data(), &size);
        }));
      });
  add("getMediaID", 1,
      [](BenchWorld& w) {
        static Arg type(kType);
        Bstr out = nullptr;
        keep(w.control.getMediaID(type.get(), &out));
        freeOut(out);
      },
      [](BenchWorld&, Floor& f) {
        keep(f.call<VtGetMediaIDFn>(f.findModule(kType), "GetMediaID", [](VtGetMediaIDFn fn) {
          std::vector<char> buffer(2600);
          int size = 2600;
          return fn(buffer.data(), &size);
        }));
      });
  auto mediaFloor = [](BenchWorld& w, Floor& f) {
    floorWalk<VtGetMediaIDFn>(w, f, "GetMediaID", [](VtGetMediaIDFn fn) {
      std::vector<char> buffer(2600);
      int size = 2600;
      return fn(buffer.data(), &size);
    });
  };
  auto countsFloor = [](BenchWorld& w, Floor& f) {
    floorWalk<VtGetListNumFn>(w, f, "GetListNum", [](VtGetListNumFn fn) { return fn(); });
  };
  auto clearFloor = [](BenchWorld& w, Floor& f) {
    floorWalk<VtClearAllPinCacheFn>(w, f, "clearAllPinCache", [](VtClearAllPinCacheFn fn) { return fn(); });
  };
  for (int n : {1, 10, 100, 1000}) {
    const std::string s = "/types:" + std::to_string(n);
    add("getAllMediaID" + s, n,
        [](BenchWorld& w) {
          Bstr out = nullptr;
          keep(w.control.getAllMediaID(&out));
          freeOut(out);
        },
        mediaFloor);
    add("getAllMediaIDCounts" + s, n,
        [](BenchWorld& w) {
          int32_t count = 0;
          keep(w.control.getAllMediaIDCounts(&count));
        },
        countsFloor);
    add("clearAllPinCache" + s, n,
        [](BenchWorld& w) {
          int32_t r = 0;
          keep(w.control.clearAllPinCache(&r));
        },
        clearFloor);
  }
  add("checkDevice", 1,
      [](BenchWorld& w) {
        static Arg type(kType);
        int32_t r = 0;
        keep(w.control.checkDevice(type.get(), &r));
      },
      [](BenchWorld&, Floor& f) {
        keep(f.call<VtCheckFn>(f.findModule(kType), "CheckDevice", [](VtCheckFn fn) {
          std::vector<char> buffer(1024);
          return fn(buffer.data());
        }));
      });
  add("CreatePKCS10", 1,
      [](BenchWorld& w) {
        static Arg req(u"FORMAT=BASE64;KEY=RSA2048;DN=CN=Bench User,O=Vartok"), type(kType), sn(kSerial);
        Bstr out = nullptr;
        keep(w.control.CreatePKCS10(req.get(), type.get(), sn.get(), &out));
        freeOut(out);
      },
      [](BenchWorld&, Floor& f) {
        keep(f.call<VtCreatePKCS10Fn>(f.findModule(kType), "CreatePKCS10", [](VtCreatePKCS10Fn fn) {
          static const char req[] = "FORMAT=BASE64;KEY=RSA2048;DN=CN=Bench User,O=Vartok";
          char serial[128] = "BENCH-0001";
          int size = 0;
          fn(req, sizeof req - 1, serial, nullptr, &size);
          std::vector<unsigned char> out(static_cast<std::size_t>(size));
          return fn(req, sizeof req - 1, serial, out.data(), &size);
        }));
      });
  auto writeCase = [&](std::string name, const std::u16string* text) {
    add(name, 1,
        [text](BenchWorld& w) {
          Arg p7(*text), type(kType), sn(kSerial);
          int32_t r = 0;
          keep(w.control.WritePKCS7(p7.get(), type.get(), sn.get(), &r));
        },
        [](BenchWorld&, Floor& f) {
          keep(f.call<VtWritePKCS7Fn>(f.findModule(kType), "WritePKCS7", [](VtWritePKCS7Fn fn) {
            char serial[128] = "BENCH-0001";
            return fn(serial, "", 0);
          }));
        });
  };
  writeCase("WritePKCS7/chain:3", &texts().chain3);
  for (std::size_t i = 0; i < texts().chainBySize.size(); ++i)
    writeCase("WritePKCS7/bytes:" + std::to_string(texts().chainBytes[i]), &texts().chainBySize[i]);
  add("getAllCertDN", 1,
      [](BenchWorld& w) {
        static Arg type(kType), sn(kSerial);
        Bstr out = nullptr;
        keep(w.control.getAllCertDN(type.get(), sn.get(), &out));
        freeOut(out);
      },
      [](BenchWorld&, Floor& f) {
        keep(f.call<VtGetAllCertDNFn>(f.findModule(kType), "getAllCertDN", [](VtGetAllCertDNFn fn) {
          char serial[128] = "BENCH-0001";
          int size = 0;
          fn(serial, nullptr, &size);
          std::vector<char> out(static_cast<std::size_t>(size));
          return fn(serial, out.data(), &size);
        }));
      });
  auto signCase = [&](std::string name, std::u16string requests) {
    add(name, 1,
        [requests](BenchWorld& w) {
          static Arg type(kType), sn(kSerial);
          Arg req(requests);
          Bstr out = nullptr;
          keep(w.control.GetPubKeySignValue(type.get(), 0x01020304, req.get(), sn.get(), &out));
          freeOut(out);
        },
        [](BenchWorld&, Floor& f) {
          keep(f.call<VtGetPubKeySignValueFn>(f.findModule(kType), "GetPubKeySignValue", [](VtGetPubKeySignValueFn fn) {
            const unsigned char random[4] = {1, 2, 3, 4};
            char serial[128] = "BENCH-0001";
            unsigned char info[1000] = {};
            int size = 0;
            fn(random, serial, info, 800, nullptr, &size);
            std::vector<unsigned char> out(static_cast<std::size_t>(size));
            return fn(random, serial, info, 800, out.data(), &size);
          }));
        });
  };
  signCase("GetPubKeySignValue/rsa2048:3", joined(3, false));
  signCase("GetPubKeySignValue/rsa2048:1", joined(1, false));
  signCase("GetPubKeySignValue/rsa2048:2", joined(2, false));
  signCase("GetPubKeySignValue/ec256:1", joined(0, true));
  return all;
}

// One world per type count, made on first use.
BenchWorld& worldFor(int types) {
  static std::vector<std::pair<int, std::unique_ptr<BenchWorld>>> worlds;
  for (auto& [n, w] : worlds)
    if (n == types) return *w;
  worlds.emplace_back(types, std::make_unique<BenchWorld>(types));
  return *worlds.back().second;
}

int runInstructions(const std::string& which, long calls) {
  for (const Case& c : cases()) {
    for (const char* side : {"floor", "control"}) {
      if (which != std::string(side) + "/" + c.name) continue;
      BenchWorld& w = worldFor(c.types);
      Floor f(w.registry, w.env.modules);
      auto once = [&] { side[0] == 'f' ? c.floor(w, f) : c.control(w); };
      once();  // first load and lazy set-up stay outside the count
      CALLGRIND_ZERO_STATS;
      CALLGRIND_START_INSTRUMENTATION;
      for (long i = 0; i < calls; ++i) once();
      CALLGRIND_STOP_INSTRUMENTATION;
      CALLGRIND_DUMP_STATS_AT(which.c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "no case %s\n", which.c_str());
  return 2;
}

}  // namespace
}  // namespace vt::bench

int main(int argc, char** argv) {
  using namespace vt::bench;
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case& c : cases()) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--instructions") == 0) return runInstructions(argv[2], std::atol(argv[3]));
  for (const Case& c : cases()) {
    benchmark::RegisterBenchmark(("floor/" + c.name).c_str(), [c](benchmark::State& s) {
      BenchWorld& w = worldFor(c.types);
      Floor f(w.registry, w.env.modules);
      for (auto _ : s) c.floor(w, f);
    });
    benchmark::RegisterBenchmark(("control/" + c.name).c_str(), [c](benchmark::State& s) {
      BenchWorld& w = worldFor(c.types);
      for (auto _ : s) c.control(w);
    });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
