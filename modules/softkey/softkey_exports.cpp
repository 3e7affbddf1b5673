// The software key's exports: the key-type module interface, C calling
// convention, 8-bit texts. Each checks its arguments, runs the SoftKey
// operation over the user's store and keeps the buffer rules of
// out_buffer.h. Nothing thrown leaves an export.
//
// Settings, read at every call:
//   VARTOK_SOFTKEY_STORE  the store folder, instead of the per-user default
//   VARTOK_SOFTKEY_PIN    the PIN used when none is cached (for scripts and tests);
//                         without it the person is asked (pin_prompt.h)
#include <openssl/crypto.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/module_exports.h"
#include "out_buffer.h"
#include "pin_prompt.h"
#include "soft_key.h"
#include "softkey_os.h"
#include "softkey_status.h"

using namespace softkey;

namespace {

constexpr std::size_t kMaxText = 4096;          // media IDs, DNs, PINs, request texts
constexpr int kMaxCertificateText = 1 << 16;    // WritePKCS7's joined certificates
constexpr int kMaxKeyInfo = 2048;               // the control's public-key info is at most 1,000 bytes

// The PIN when none is cached: the setting for scripts and tests wins where
// set; otherwise the person is asked (pinentry, or the module's dialog).
// Cancelled or no prompt to be had: no PIN, which the key answers with -200
// without spending a try.
std::optional<vt::SecretText> pinFor(const std::string& mediaId, const char* operation) {
  if (std::optional<vt::SecretText> set = os::environmentSecret("VARTOK_SOFTKEY_PIN")) return set;
  vt::SecretText pin;
  if (vtmod::askPin({mediaId, operation, vtmod::PinUse::User}, pin) != vtmod::PinAnswer::Entered) return std::nullopt;
  return pin;
}

template <class Body>
int guarded(Body body) noexcept {
  try {
    os::keepModuleLoaded();  // the PIN cache must outlive the caller's FreeLibrary
    KeyStore store(os::environmentPath("VARTOK_SOFTKEY_STORE").value_or(os::defaultStoreRoot()));
    SoftKey key(store, processPinCache(), pinFor);
    return body(key);
  } catch (const std::bad_alloc&) {
    return code::kNoMemory;
  } catch (...) {
    return code::kInternal;
  }
}

// A NUL-terminated input text no longer than kMaxText; false for null or longer.
bool inText(const char* p, std::string& out) {
  if (!p) return false;
  const std::size_t n = strnlen(p, kMaxText + 1);
  if (n > kMaxText) return false;
  out.assign(p, n);
  return true;
}

// The same for a PIN, straight into a secret: no ordinary string holds it.
bool inSecret(const char* p, vt::SecretText& out) {
  if (!p) return false;
  const std::size_t n = strnlen(p, kMaxText + 1);
  if (n > kMaxText) return false;
  out.assign(p, n);
  return true;
}

// `length` bytes of an input that must hold no NUL among them.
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

int checkAnswer(char* buffer) {
  static const char text[] = "Vartok soft key";
  if (buffer) std::memcpy(buffer, text, sizeof text);  // well within the 1,024 bytes offered
  return 1;
}

}  // namespace

VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size) {
  return guarded([&](SoftKey& key) {
    std::string id;
    if (!inText(mediaId, id) || !size) return code::kBadArgument;
    Bytes value;
    const int c = key.idValue(id, value);
    return c != code::kOk ? c : putBytes(value.data(), value.size(), out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                                 int* size) {
  return guarded([&](SoftKey& key) {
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
    return c != code::kOk ? c : putBytes(value.data(), value.size(), out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size) {
  return guarded([&](SoftKey& key) {
    std::string serial, dns;
    if (!inText(keySerial, serial)) return code::kBadArgument;
    const int c = key.certDns(serial, dns);
    return c != code::kOk ? c : putText(dns, out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) {
  return guarded([&](SoftKey& key) { return putText(key.mediaIds(), out, size); });
}

VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size) {
  return guarded([&](SoftKey& key) { return putText(key.cspName(), out, size); });
}

VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size) {
  return guarded([&](SoftKey& key) {
    std::string text, mediaId;
    if (!inText(dn, text)) return code::kBadArgument;
    const int c = key.deviceForDn(text, mediaId);
    return c != code::kOk ? c : putText(mediaId, out, size);
  });
}

VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) {
  return guarded([&](SoftKey& key) {
    std::string text, csp;
    if (!inText(dn, text)) return code::kBadArgument;
    const int c = key.cspForDn(text, csp);
    return c != code::kOk ? c : putText(csp, out, size);
  });
}

// The key count; a store that cannot be read counts no keys.
VT_MODULE_EXPORT int VT_CDECL GetListNum(void) {
  const int n = guarded([](SoftKey& key) { return key.keyCount(); });
  return n < 0 ? 0 : n;
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer) { return checkAnswer(buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer) { return checkAnswer(buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer) { return checkAnswer(buffer); }

VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain) {
  return guarded([&](SoftKey& key) {
    std::string id;
    vt::SecretText p1, p2;  // wiped when they go, also when initCard throws
    if (!inText(mediaId, id) || !inSecret(pin, p1) || !inSecret(pinAgain, p2)) return code::kBadArgument;
    return key.initCard(id, p1.view(), p2.view());
  });
}

VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) {
  return guarded([](SoftKey& key) {
    key.clearAllPins();
    return code::kOk;
  });
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) {
  return guarded([&](SoftKey& key) {
    std::string serial;
    if (!inText(keySerial, serial)) return code::kBadArgument;
    key.clearPin(serial);  // forgetting a PIN that is not cached is no failure
    return code::kOk;
  });
}

VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result) {
  return guarded([&](SoftKey& key) {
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
  return guarded([&](SoftKey& key) {
    std::string text, serial, pkcs10;
    if (!inCounted(request, requestLength, static_cast<int>(kMaxText), text) || !inText(keySerial, serial) ||
        !out || !size || *size < 0)
      return code::kBadArgument;
    const int c = key.createRequest(serial, text, static_cast<std::size_t>(*size), pkcs10);
    if (c == code::kBufferTooSmall) *size = static_cast<int>(pkcs10.size() + 1);
    if (c != code::kOk) return c;
    return putText(pkcs10, reinterpret_cast<char*>(out), size);
  });
}

VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length) {
  return guarded([&](SoftKey& key) {
    std::string serial, text;
    if (!inText(keySerial, serial) || !inCounted(certificates, length, kMaxCertificateText, text))
      return code::kBadArgument;
    return key.writeCertificates(serial, text);
  });
}
