// Each member's floor: the lookup of its key type's module and the module's
// load, export lookup, call (query and answer, as the member makes them)
// and free, on whatever floor it is given: natively the bare one
// (bare_floor.h: a plain table, dlopen), under Windows the real registry
// and loader (floor.h). WritePKCS7 and GetPubKeySignValue also do the
// OpenSSL work any implementation must (floor_library.h).
#pragma once
#include <string>
#include <vector>

#include "core/module_exports.h"
#include "floor_library.h"

namespace vt::bench {

namespace floor_detail {
template <class F, class Fn, class Call>
int walk(F& f, const char* name, Call c) {
  int last = 0;
  for (const auto& path : f.listModules()) last = f.template call<Fn>(path, name, c);
  return last;
}
inline int mediaId(VtGetMediaIDFn fn) {
  char buffer[2600];
  int size = 2600;
  return fn(buffer, &size);
}
}  // namespace floor_detail

template <class F>
int floorGetIDValue(F& f) {
  return f.template call<VtGetIDValueFn>(f.findModule(u"00"), "GetIDValue", [](VtGetIDValueFn fn) {
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(serial, nullptr, &size);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    return fn(serial, out.data(), &size);
  });
}

template <class F>
int floorGetMediaID(F& f) {
  return f.template call<VtGetMediaIDFn>(f.findModule(u"00"), "GetMediaID", floor_detail::mediaId);
}

template <class F>
int floorCheckDevice(F& f) {
  return f.template call<VtCheckFn>(f.findModule(u"00"), "CheckDevice", [](VtCheckFn fn) {
    char buffer[1024];
    return fn(buffer);
  });
}

template <class F>
int floorCreatePKCS10(F& f) {
  return f.template call<VtCreatePKCS10Fn>(f.findModule(u"00"), "CreatePKCS10", [](VtCreatePKCS10Fn fn) {
    static const char req[] = "FORMAT=BASE64;KEY=RSA2048;DN=CN=Bench User,O=Vartok";
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(req, sizeof req - 1, serial, nullptr, &size);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    return fn(req, sizeof req - 1, serial, out.data(), &size);
  });
}

// The PKCS#7 text (8-bit, as the member hands it on) parsed and its
// certificates written, then handed to the module.
template <class F>
int floorWritePKCS7(F& f, const std::string& pkcs7) {
  return f.template call<VtWritePKCS7Fn>(f.findModule(u"00"), "WritePKCS7", [&](VtWritePKCS7Fn fn) {
    std::string joined;
    if (!certificatesOf(pkcs7, joined)) return -1;
    char serial[128] = "BENCH-0001";
    return fn(serial, joined.c_str(), static_cast<int>(joined.size()));
  });
}

template <class F>
int floorGetAllCertDN(F& f) {
  return f.template call<VtGetAllCertDNFn>(f.findModule(u"00"), "getAllCertDN", [](VtGetAllCertDNFn fn) {
    char serial[128] = "BENCH-0001";
    int size = 0;
    fn(serial, nullptr, &size);
    std::vector<char> out(static_cast<std::size_t>(size));
    return fn(serial, out.data(), &size);
  });
}

// The requests parsed for their public keys, then the module's signature.
template <class F>
int floorGetPubKeySignValue(F& f, const std::string& requests) {
  return f.template call<VtGetPubKeySignValueFn>(
      f.findModule(u"00"), "GetPubKeySignValue", [&](VtGetPubKeySignValueFn fn) {
        std::vector<unsigned char> info;
        if (!publicKeysOf(requests, info)) return -1;
        const unsigned char random[4] = {1, 2, 3, 4};
        char serial[128] = "BENCH-0001";
        int size = 0;
        fn(random, serial, info.data(), static_cast<int>(info.size()), nullptr, &size);
        std::vector<unsigned char> out(static_cast<std::size_t>(size));
        return fn(random, serial, info.data(), static_cast<int>(info.size()), out.data(), &size);
      });
}

// The walks over all key types: one listing, then each type's module.
template <class F>
int floorGetAllMediaID(F& f) {
  return floor_detail::walk<F, VtGetMediaIDFn>(f, "GetMediaID", floor_detail::mediaId);
}
template <class F>
int floorGetAllMediaIDCounts(F& f) {
  return floor_detail::walk<F, VtGetListNumFn>(f, "GetListNum", [](VtGetListNumFn fn) { return fn(); });
}
template <class F>
int floorClearAllPinCache(F& f) {
  return floor_detail::walk<F, VtClearAllPinCacheFn>(f, "clearAllPinCache",
                                                     [](VtClearAllPinCacheFn fn) { return fn(); });
}

}  // namespace vt::bench
