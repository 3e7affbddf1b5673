// The PKCS#11 key's exports: the key-type module interface, C calling
// convention, 8-bit texts, the software key's buffer rules (out_buffer.h).
// Each call takes the process's one lock, loads and initialises the
// configured library when it is not already, runs the P11Key operation and
// closes the sessions not logged in; with no login left, the library is
// finalised and unloaded again, so the next call sees tokens as they are
// then. Nothing thrown leaves an export.
//
// Settings for scripts and tests, read at every call, winning over the prompt:
//   VARTOK_P11_PIN     the user PIN used when no login is kept
//   VARTOK_P11_SO_PIN  the security officer's PIN for InitCard
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "core/module_exports.h"
#include "out_buffer.h"
#include "p11_key.h"
#include "p11key_os.h"
#include "p11key_status.h"

using namespace p11key;

namespace {

constexpr std::size_t kMaxText = 4096;
constexpr int kMaxCertificateText = 1 << 16;
constexpr int kMaxKeyInfo = 2048;

struct ProcessState {
  std::mutex mutex;
  std::unique_ptr<Library> library;
  KeptSessions kept;  // declared after the library: goes first
};

// Never destroyed: at process exit the PKCS#11 library may already be gone,
// and finalising it from there is not safe.
ProcessState& state() {
  static ProcessState* s = new ProcessState();
  return *s;
}

int pinFromSettingOrPerson(const std::string& mediaId, vtmod::PinUse use, const char* operation,
                           vt::SecretText& pin) {
  const char* setting = use == vtmod::PinUse::SecurityOfficer ? "VARTOK_P11_SO_PIN" : "VARTOK_P11_PIN";
  if (auto v = os::environmentSecret(setting)) {
    pin = std::move(*v);
    return code::kOk;
  }
  const vtmod::PinQuestion q{mediaId, operation, use};
  return vtmod::askPin(q, pin) == vtmod::PinAnswer::Entered ? code::kOk : code::kPin;
}

void release(ProcessState& st) {
  st.kept.clear();
  st.library.reset();
}

template <class Body>
int guarded(Body body) noexcept {
  try {
    os::keepModuleLoaded();  // the kept logins must outlive the caller's FreeLibrary
    ProcessState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    const Settings settings = os::adminSettings();
    if (settings.library.empty()) return code::kNoLibrary;
    if (st.library && st.library->path() != settings.library) release(st);
    if (!st.library) {
      const int c = Library::open(settings.library, st.library);
      if (c != code::kOk) return c;
    }
    int c;
    {
      P11Key key(*st.library, st.kept, settings, pinFromSettingOrPerson);
      try {
        c = body(key);
      } catch (...) {
        key.tidy();
        throw;
      }
      key.tidy();
    }
    if (st.kept.empty()) release(st);
    return c;
  } catch (const std::bad_alloc&) {
    return code::kNoMemory;
  } catch (...) {
    return code::kInternal;
  }
}

bool inText(const char* p, std::string& out) {
  if (!p) return false;
  const std::size_t n = strnlen(p, kMaxText + 1);
  if (n > kMaxText) return false;
  out.assign(p, n);
  return true;
}

bool inSecret(const char* p, vt::SecretText& out) {
  if (!p) return false;
  const std::size_t n = strnlen(p, kMaxText + 1);
  if (n > kMaxText) return false;
  out = vt::SecretText(p, n);
  return true;
}

bool inCounted(const char* p, int length, int max, std::string& out) {
  if (length < 0 || length > max || (!p && length > 0)) return false;
  if (length == 0) {
    out.clear();
    return true;
  }
  if (std::memchr(p, '\0', static_cast<std::size_t>(length))) return false;
  out.assign(p, static_cast<std::size_t>(length));
  return true;
}

// The checks: the library loads (driver), initialises (CSP), shows a token
// the module serves (device). The buffer gets a short text of what was found.
enum class Check { Driver, Csp, Device };

bool driverLoads() noexcept {
  try {
    const Settings settings = os::adminSettings();
    const auto lib = settings.library.empty() ? nullptr : os::SharedLibrary::open(settings.library);
    return lib && lib->symbol("C_GetFunctionList");
  } catch (...) {
    return false;
  }
}

int check(Check what, char* buffer) noexcept {
  const int yes = what == Check::Driver ? (driverLoads() ? 1 : 0) : guarded([&](P11Key& key) {
    if (what == Check::Csp) return 1;  // loaded and initialised
    int n = 0;
    return key.tokenCount(n) == code::kOk && n > 0 ? 1 : 0;
  });
  const char* text = yes == 1 ? "Vartok PKCS#11 key" : "";
  if (buffer) std::memcpy(buffer, text, std::strlen(text) + 1);  // well within the 1,024 bytes offered
  return yes == 1 ? 1 : 0;
}

}  // namespace

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string id;
    if (!inText(mediaId, id) || !size) return code::kBadArgument;
    Bytes value;
    const int c = key.idValue(id, value);
    return c != code::kOk ? c : softkey::putBytes(value.data(), value.size(), out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                                 int* size) {
  return guarded([&](P11Key& key) {
    std::string serial;
    if (!random4 || !inText(keySerial, serial) || !size || keyInfoLength <= 0 || keyInfoLength > kMaxKeyInfo ||
        !keyInfo)
      return code::kBadArgument;
    if (out && *size < 0) return code::kBadArgument;
    const Bytes info(keyInfo, keyInfo + keyInfoLength);
    Bytes value;
    std::size_t need = 0;
    int c = key.signValue(serial, random4, info, true, value, need);
    if (c != code::kOk) return c;
    if (!out || static_cast<std::size_t>(*size) < need) {
      *size = static_cast<int>(need);
      return out ? code::kBufferTooSmall : code::kOk;
    }
    c = key.signValue(serial, random4, info, false, value, need);
    return c != code::kOk ? c : softkey::putBytes(value.data(), value.size(), out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string serial, dns;
    if (!inText(keySerial, serial)) return code::kBadArgument;
    const int c = key.certDns(serial, dns);
    return c != code::kOk ? c : softkey::putText(dns, out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string ids;
    const int c = key.mediaIds(ids);
    return c != code::kOk ? c : softkey::putText(ids, out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size) {
  return guarded([&](P11Key& key) { return softkey::putText(key.cspName(), out, size); });
}

VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string text, mediaId;
    if (!inText(dn, text)) return code::kBadArgument;
    const int c = key.deviceForDn(text, mediaId);
    return c != code::kOk ? c : softkey::putText(mediaId, out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string text, mediaId;
    if (!inText(dn, text)) return code::kBadArgument;
    const int c = key.deviceForDn(text, mediaId);
    return c != code::kOk ? c : softkey::putText(key.cspName(), out, size);
  });
}

// The token count; a library that cannot be used counts none.
VT_MODULE_EXPORT int VT_CDECL GetListNum(void) {
  const int n = guarded([](P11Key& key) {
    int count = 0;
    const int c = key.tokenCount(count);
    return c != code::kOk ? c : count;
  });
  return n < 0 ? 0 : n;
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer) { return check(Check::Driver, buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer) { return check(Check::Csp, buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer) { return check(Check::Device, buffer); }

VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) {
  return guarded([&](P11Key& key) {
    std::string id;
    vt::SecretText p1, p2;
    if (!inText(mediaId, id) || !inSecret(pin, p1) || !inSecret(pinAgain, p2)) return code::kBadArgument;
    return key.initCard(id, p1, p2);
  });
}

VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) {
  // Nothing to load for this: only what is kept goes.
  try {
    ProcessState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    release(st);
    return code::kOk;
  } catch (...) {
    return code::kInternal;
  }
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) {
  std::string serial;
  if (!inText(keySerial, serial)) return code::kBadArgument;
  try {
    ProcessState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.kept.erase(serial);  // forgetting a login that is not kept is no failure
    if (st.kept.empty()) release(st);
    return code::kOk;
  } catch (...) {
    return code::kInternal;
  }
}

VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result) {
  return guarded([&](P11Key& key) {
    std::string text, serial;
    if (!inCounted(dn, dnLength, static_cast<int>(kMaxText), text) || !inText(keySerial, serial) || !result)
      return code::kBadArgument;
    int removed = 0;
    const int c = key.deleteByDn(serial, text, removed);
    if (c == code::kOk) *result = removed;
    return c;
  });
}

// No size query: the control always offers 4,096 bytes, and a query would
// have to make a key pair to know the size. A null output is -1102.
VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,
                                           unsigned char* out, int* size) {
  return guarded([&](P11Key& key) {
    std::string text, serial, pkcs10;
    if (!inCounted(request, requestLength, static_cast<int>(kMaxText), text) || !inText(keySerial, serial) ||
        !out || !size || *size < 0)
      return code::kBadArgument;
    const int c = key.createRequest(serial, text, static_cast<std::size_t>(*size), pkcs10);
    if (c == code::kBufferTooSmall) *size = static_cast<int>(pkcs10.size() + 1);
    if (c != code::kOk) return c;
    return softkey::putText(pkcs10, reinterpret_cast<char*>(out), size);
  });
}

VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) {
  return guarded([&](P11Key& key) {
    std::string serial, text;
    if (!inText(keySerial, serial) || !inCounted(certificates, length, kMaxCertificateText, text))
      return code::kBadArgument;
    return key.writeCertificates(serial, text);
  });
}
