#include "floor_calls.h"

#include <vector>

#include "bench_texts.h"
#include "vartok/key_module.h"

namespace vt::bench {
namespace {

template <class Fn, class Call>
int walk(Floor& f, const char* name, Call c) {
  int last = 0;
  for (const std::u16string& path : f.listModules()) last = f.call<Fn>(path, name, c);
  return last;
}

int mediaId(VtGetMediaIDFn fn) {
  std::vector<char> buffer(2600);
  int size = 2600;
  return fn(buffer.data(), &size);
}

}  // namespace

int floorGetIDValue(Floor& f) {
  return f.call<VtGetIDValueFn>(f.findModule(kType), "GetIDValue", [](VtGetIDValueFn fn) {
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(serial, nullptr, &size);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    return fn(serial, out.data(), &size);
  });
}

int floorGetMediaID(Floor& f) { return f.call<VtGetMediaIDFn>(f.findModule(kType), "GetMediaID", mediaId); }

int floorCheckDevice(Floor& f) {
  return f.call<VtCheckFn>(f.findModule(kType), "CheckDevice", [](VtCheckFn fn) {
    std::vector<char> buffer(1024);
    return fn(buffer.data());
  });
}

int floorCreatePKCS10(Floor& f) {
  return f.call<VtCreatePKCS10Fn>(f.findModule(kType), "CreatePKCS10", [](VtCreatePKCS10Fn fn) {
    static const char req[] = "FORMAT=BASE64;KEY=RSA2048;DN=CN=Bench User,O=Vartok";
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(req, sizeof req - 1, serial, nullptr, &size);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    return fn(req, sizeof req - 1, serial, out.data(), &size);
  });
}

int floorWritePKCS7(Floor& f) {
  return f.call<VtWritePKCS7Fn>(f.findModule(kType), "WritePKCS7", [](VtWritePKCS7Fn fn) {
    char serial[128] = "BENCH-0001";
    return fn(serial, "", 0);
  });
}

int floorGetAllCertDN(Floor& f) {
  return f.call<VtGetAllCertDNFn>(f.findModule(kType), "getAllCertDN", [](VtGetAllCertDNFn fn) {
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(serial, nullptr, &size);
    std::vector<char> out(static_cast<std::size_t>(size));
    return fn(serial, out.data(), &size);
  });
}

int floorGetPubKeySignValue(Floor& f) {
  return f.call<VtGetPubKeySignValueFn>(f.findModule(kType), "GetPubKeySignValue", [](VtGetPubKeySignValueFn fn) {
    const unsigned char random[4] = {1, 2, 3, 4};
    char serial[128] = "BENCH-0001";
    unsigned char info[1000] = {};
    int size = 0;
    fn(random, serial, info, 800, nullptr, &size);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    return fn(random, serial, info, 800, out.data(), &size);
  });
}

int floorGetAllMediaID(Floor& f) { return walk<VtGetMediaIDFn>(f, "GetMediaID", mediaId); }

int floorGetAllMediaIDCounts(Floor& f) {
  return walk<VtGetListNumFn>(f, "GetListNum", [](VtGetListNumFn fn) { return fn(); });
}

int floorClearAllPinCache(Floor& f) {
  return walk<VtClearAllPinCacheFn>(f, "clearAllPinCache", [](VtClearAllPinCacheFn fn) { return fn(); });
}

}  // namespace vt::bench
