// fakep11: a PKCS#11 library of the tests' own, for what real token software
// cannot be made to do (a locked PIN, a token pulled between calls, sizes and
// texts that cannot be right) and for a token where no Windows build of one
// exists. One slot, one token, key pairs made and used with libcrypto and
// held in memory while the library is initialised.
//
// Settings: "<library file>.cfg" beside it, read at every call, lines
// "name=value" ('#' starts a comment):
//   serial=TEXT      the token's serial number, copied into its 16-byte field
//                    as given (default FAKE0001); pad=0 leaves the field's
//                    rest unpadded (NUL bytes) instead of blanks
//   fill=1           every text field of the token information filled to its
//                    end with 'X' after the serial (no padding, no NUL)
//   label=TEXT       the token label (default fake)
//   pin=TEXT         the user PIN (default 1234); so_pin=TEXT (default 12345678)
//   present=0        the token is gone: no slot shows it, its sessions fail
//                    with CKR_DEVICE_REMOVED
//   locked=1         C_Login answers CKR_PIN_LOCKED (and the token info says so
//                    when lockflag=1)
//   pinpad=1         the reader has a PIN pad: C_Login takes only a null PIN
//   always_auth=1    keys need a context-specific login before each signature
//   inittoken=N      C_InitToken answers N (decimal CK_RV) instead of working
//   initchecks=0     C_InitToken wipes the token whatever PIN it is given, as
//                    NSS's softoken does
//   initialize=N     C_Initialize answers N instead of working
//   oversize=WHAT    the library overstates a size: slots (C_GetSlotList's
//                    count), attribute (C_GetAttributeValue's length), find
//                    (C_FindObjects' count), sign (C_Sign's length: it asks
//                    for 1 MiB and answers less room CKR_BUFFER_TOO_SMALL),
//                    signed (only the length of the signature given)
//   certroom=N       the token holds at most N certificates: C_CreateObject of
//                    one more answers CKR_DEVICE_MEMORY
//   keepcerts=1      certificates cannot be destroyed (CKR_ACTION_PROHIBITED)
// As the standard has it, a signature stays active after CKR_BUFFER_TOO_SMALL
// and C_SignInit on a session with one active answers CKR_OPERATION_ACTIVE.
// Calls: "<library file>.calls" gets a line per login ("C_Login user pin=given"
// or "pin=null", never the PIN), per C_InitToken (the same), per logout, per
// signature mechanism, and
// one per C_Finalize with the sessions still open then ("C_Finalize open=N").
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "own_module.h"
#include "pkcs11_header.h"
#include "vartok/key_module.h"  // VT_MODULE_EXPORT: exported, C linkage, on every system

namespace {

using Bytes = std::vector<unsigned char>;

struct Config {
  std::string serial = "FAKE0001", label = "fake", pin = "1234", soPin = "12345678", oversize;
  bool pad = true, fill = false, present = true, locked = false, lockFlag = false, pinpad = false, alwaysAuth = false,
       keepCerts = false, initChecks = true;
  long initToken = -1, initialize = -1, certRoom = -1;
};

Config config() {
  Config c;
  std::ifstream in(vtmod::os::ownModulePath() + ".cfg");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    const bool on = v == "1";
    if (k == "serial") c.serial = v;
    else if (k == "label") c.label = v;
    else if (k == "pin") c.pin = v;
    else if (k == "so_pin") c.soPin = v;
    else if (k == "pad") c.pad = on;
    else if (k == "fill") c.fill = on;
    else if (k == "present") c.present = on;
    else if (k == "locked") c.locked = on;
    else if (k == "lockflag") c.lockFlag = on;
    else if (k == "pinpad") c.pinpad = on;
    else if (k == "always_auth") c.alwaysAuth = on;
    else if (k == "inittoken") c.initToken = std::strtol(v.c_str(), nullptr, 10);
    else if (k == "initialize") c.initialize = std::strtol(v.c_str(), nullptr, 10);
    else if (k == "oversize") c.oversize = v;
    else if (k == "certroom") c.certRoom = std::strtol(v.c_str(), nullptr, 10);
    else if (k == "keepcerts") c.keepCerts = on;
    else if (k == "initchecks") c.initChecks = on;
  }
  return c;
}

void record(const std::string& line) {
  std::ofstream out(vtmod::os::ownModulePath() + ".calls", std::ios::app);
  out << line << "\n";
}

struct Object {
  std::map<CK_ATTRIBUTE_TYPE, Bytes> attrs;
  EVP_PKEY* key = nullptr;  // private keys
};

bool isCertificate(const Object& o) {
  const CK_OBJECT_CLASS cert = CKO_CERTIFICATE;
  const auto c = o.attrs.find(CKA_CLASS);
  return c != o.attrs.end() && c->second.size() == sizeof cert && std::memcmp(c->second.data(), &cert, sizeof cert) == 0;
}

struct SessionState {
  CK_OBJECT_HANDLE signKey = 0;
  CK_MECHANISM_TYPE mech = 0;
  bool signing = false, contextLoggedIn = false;
  std::vector<CK_OBJECT_HANDLE> found;
  std::size_t foundPos = 0;
};

struct State {
  bool initialised = false;
  bool userLoggedIn = false, soLoggedIn = false, pinInitialised = true;
  std::string userPin;  // empty: the configured one
  std::map<CK_OBJECT_HANDLE, Object> objects;
  std::map<CK_SESSION_HANDLE, SessionState> sessions;
  CK_ULONG next = 1;
};

std::mutex g_mutex;
State g;
constexpr CK_SLOT_ID kSlot = 7;

template <class T>
Bytes bytesOf(const T& v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

void fillField(unsigned char* f, std::size_t n, const std::string& text, bool pad, bool fill) {
  std::memset(f, fill ? 'X' : pad ? ' ' : 0, n);
  std::memcpy(f, text.data(), text.size() < n ? text.size() : n);
}

CK_RV sessionCheck(CK_SESSION_HANDLE s, const Config& c) {
  if (!g.initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (!g.sessions.count(s)) return CKR_SESSION_HANDLE_INVALID;
  if (!c.present) return CKR_DEVICE_REMOVED;
  return CKR_OK;
}

bool userPinIs(const Config& c, CK_UTF8CHAR* p, CK_ULONG n) {
  const std::string& want = g.userPin.empty() ? c.pin : g.userPin;
  return p && n == want.size() && std::memcmp(p, want.data(), n) == 0;
}

#define LOCKED_CHECK(s)              \
  std::lock_guard<std::mutex> lk(g_mutex); \
  const Config cfg = config();       \
  if (CK_RV rv0 = sessionCheck(s, cfg); rv0 != CKR_OK) return rv0

CK_RV Initialize(void*) {
  // This library is unloaded and loaded again many times in a process: an
  // exit handler of libcrypto's left behind in unloaded code would crash the
  // process's exit.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  std::lock_guard<std::mutex> lk(g_mutex);
  if (const Config c = config(); c.initialize >= 0) return static_cast<CK_RV>(c.initialize);
  if (g.initialised) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  g = State{};
  g.initialised = true;
  return CKR_OK;
}

CK_RV Finalize(void*) {
  std::lock_guard<std::mutex> lk(g_mutex);
  if (!g.initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
  record("C_Finalize open=" + std::to_string(g.sessions.size()));
  for (auto& [h, o] : g.objects) EVP_PKEY_free(o.key);
  g = State{};
  return CKR_OK;
}

CK_RV GetInfo(CK_INFO* info) {
  std::memset(info, 0, sizeof *info);
  info->cryptokiVersion = {2, 40};
  fillField(info->manufacturerID, sizeof info->manufacturerID, "Vartok tests", true, false);
  fillField(info->libraryDescription, sizeof info->libraryDescription, "Fake PKCS11", true, false);
  return CKR_OK;
}

CK_RV GetSlotList(CK_BBOOL, CK_SLOT_ID* list, CK_ULONG* count) {
  std::lock_guard<std::mutex> lk(g_mutex);
  const Config c = config();
  if (!g.initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
  const CK_ULONG n = c.present ? 1 : 0;
  if (!list) {
    *count = n;
    return CKR_OK;
  }
  if (*count < n) {
    *count = n;
    return CKR_BUFFER_TOO_SMALL;
  }
  if (n) list[0] = kSlot;
  // Says more than it was given room for (and writes only what fits).
  *count = c.oversize == "slots" ? *count + 100 : n;
  return CKR_OK;
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  std::lock_guard<std::mutex> lk(g_mutex);
  const Config c = config();
  if (!g.initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  if (!c.present) return CKR_TOKEN_NOT_PRESENT;
  std::memset(info, 0, sizeof *info);
  fillField(info->label, sizeof info->label, c.label, true, c.fill);
  fillField(info->manufacturerID, sizeof info->manufacturerID, "Vartok tests", true, c.fill);
  fillField(info->model, sizeof info->model, "fakep11", true, c.fill);
  fillField(info->serialNumber, sizeof info->serialNumber, c.serial, c.pad, c.fill);
  info->flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_RNG;
  if (g.pinInitialised) info->flags |= CKF_USER_PIN_INITIALIZED;
  if (c.locked && c.lockFlag) info->flags |= CKF_USER_PIN_LOCKED;
  if (c.pinpad) info->flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
  info->ulMaxSessionCount = info->ulMaxRwSessionCount = 16;
  info->ulMinPinLen = 4;
  info->ulMaxPinLen = 64;
  return CKR_OK;
}

CK_RV GetMechanismInfo(CK_SLOT_ID, CK_MECHANISM_TYPE m, CK_MECHANISM_INFO* info) {
  // Only the raw mechanisms: the caller hashes (and builds the DigestInfo) itself.
  std::memset(info, 0, sizeof *info);
  if (m == CKM_RSA_PKCS || m == CKM_ECDSA) {
    info->flags = CKF_SIGN;
    return CKR_OK;
  }
  if (m == CKM_RSA_PKCS_KEY_PAIR_GEN || m == CKM_EC_KEY_PAIR_GEN) {
    info->flags = CKF_GENERATE_KEY_PAIR;
    return CKR_OK;
  }
  return CKR_MECHANISM_INVALID;
}

CK_RV InitToken(CK_SLOT_ID slot, CK_UTF8CHAR* pin, CK_ULONG n, CK_UTF8CHAR*) {
  std::lock_guard<std::mutex> lk(g_mutex);
  const Config c = config();
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  record(std::string("C_InitToken pin=") + (pin ? "given" : "null"));
  if (c.initToken >= 0) return static_cast<CK_RV>(c.initToken);
  if (!g.sessions.empty()) return CKR_SESSION_EXISTS;
  if (c.initChecks &&
      (c.pinpad ? pin != nullptr : !(pin && n == c.soPin.size() && std::memcmp(pin, c.soPin.data(), n) == 0)))
    return CKR_PIN_INCORRECT;
  for (auto& [h, o] : g.objects) EVP_PKEY_free(o.key);
  g.objects.clear();
  g.pinInitialised = false;
  g.userPin.clear();
  return CKR_OK;
}

CK_RV InitPIN(CK_SESSION_HANDLE s, CK_UTF8CHAR* pin, CK_ULONG n) {
  LOCKED_CHECK(s);
  if (!g.soLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  if (cfg.pinpad ? pin != nullptr : (!pin || n < 4 || n > 64)) return cfg.pinpad ? CKR_ARGUMENTS_BAD : CKR_PIN_LEN_RANGE;
  if (pin) g.userPin.assign(reinterpret_cast<char*>(pin), n);
  g.pinInitialised = true;
  return CKR_OK;
}

CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS, void*, CK_NOTIFY, CK_SESSION_HANDLE* s) {
  std::lock_guard<std::mutex> lk(g_mutex);
  const Config c = config();
  if (!g.initialised) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  if (!c.present) return CKR_TOKEN_NOT_PRESENT;
  *s = g.next++;
  g.sessions[*s] = SessionState{};
  return CKR_OK;
}

CK_RV CloseSession(CK_SESSION_HANDLE s) {
  std::lock_guard<std::mutex> lk(g_mutex);
  if (!g.sessions.erase(s)) return CKR_SESSION_HANDLE_INVALID;
  if (g.sessions.empty()) g.userLoggedIn = g.soLoggedIn = false;
  return CKR_OK;
}

CK_RV CloseAllSessions(CK_SLOT_ID) {
  std::lock_guard<std::mutex> lk(g_mutex);
  g.sessions.clear();
  g.userLoggedIn = g.soLoggedIn = false;
  return CKR_OK;
}

CK_RV GetSessionInfo(CK_SESSION_HANDLE s, CK_SESSION_INFO* info) {
  LOCKED_CHECK(s);
  std::memset(info, 0, sizeof *info);
  info->slotID = kSlot;
  info->flags = CKF_SERIAL_SESSION | CKF_RW_SESSION;
  info->state = g.userLoggedIn ? CKS_RW_USER_FUNCTIONS : g.soLoggedIn ? CKS_RW_SO_FUNCTIONS : CKS_RW_PUBLIC_SESSION;
  return CKR_OK;
}

CK_RV Login(CK_SESSION_HANDLE s, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG n) {
  LOCKED_CHECK(s);
  const char* who = user == CKU_SO ? "so" : user == CKU_USER ? "user" : "context";
  record(std::string("C_Login ") + who + (pin ? " pin=given" : " pin=null"));
  if (cfg.locked && user != CKU_SO) return CKR_PIN_LOCKED;
  if (cfg.pinpad && pin) return CKR_ARGUMENTS_BAD;
  if (user == CKU_SO) {
    if (g.userLoggedIn) return CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
    if (!cfg.pinpad && !(pin && n == cfg.soPin.size() && std::memcmp(pin, cfg.soPin.data(), n) == 0))
      return CKR_PIN_INCORRECT;
    g.soLoggedIn = true;
    return CKR_OK;
  }
  if (user == CKU_CONTEXT_SPECIFIC) {
    SessionState& st = g.sessions[s];
    if (!st.signing) return CKR_OPERATION_NOT_INITIALIZED;
    if (!cfg.pinpad && !userPinIs(cfg, pin, n)) return CKR_PIN_INCORRECT;
    st.contextLoggedIn = true;
    return CKR_OK;
  }
  if (g.userLoggedIn) return CKR_USER_ALREADY_LOGGED_IN;
  if (!g.pinInitialised) return CKR_USER_PIN_NOT_INITIALIZED;
  if (!cfg.pinpad && !userPinIs(cfg, pin, n)) return CKR_PIN_INCORRECT;
  g.userLoggedIn = true;
  return CKR_OK;
}

CK_RV Logout(CK_SESSION_HANDLE s) {
  LOCKED_CHECK(s);
  record("C_Logout");
  if (!g.userLoggedIn && !g.soLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  g.userLoggedIn = g.soLoggedIn = false;
  return CKR_OK;
}

bool visible(const Object& o) {
  auto it = o.attrs.find(CKA_PRIVATE);
  return g.userLoggedIn || it == o.attrs.end() || it->second.empty() || it->second[0] == CK_FALSE;
}

CK_RV CreateObject(CK_SESSION_HANDLE s, CK_ATTRIBUTE* t, CK_ULONG n, CK_OBJECT_HANDLE* h) {
  LOCKED_CHECK(s);
  if (!g.userLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  Object o;
  for (CK_ULONG i = 0; i < n; ++i) {
    const auto* p = static_cast<const unsigned char*>(t[i].pValue);
    o.attrs[t[i].type] = Bytes(p, p + t[i].ulValueLen);
  }
  if (cfg.certRoom >= 0 && isCertificate(o)) {
    long held = 0;
    for (const auto& [handle, other] : g.objects) held += isCertificate(other) ? 1 : 0;
    if (held >= cfg.certRoom) return CKR_DEVICE_MEMORY;
  }
  *h = g.next++;
  g.objects[*h] = std::move(o);
  return CKR_OK;
}

CK_RV DestroyObject(CK_SESSION_HANDLE s, CK_OBJECT_HANDLE h) {
  LOCKED_CHECK(s);
  auto it = g.objects.find(h);
  if (it == g.objects.end() || !visible(it->second)) return CKR_OBJECT_HANDLE_INVALID;
  if (cfg.keepCerts && isCertificate(it->second)) return CKR_ACTION_PROHIBITED;
  EVP_PKEY_free(it->second.key);
  g.objects.erase(it);
  return CKR_OK;
}

CK_RV GetAttributeValue(CK_SESSION_HANDLE s, CK_OBJECT_HANDLE h, CK_ATTRIBUTE* t, CK_ULONG n) {
  LOCKED_CHECK(s);
  auto it = g.objects.find(h);
  if (it == g.objects.end() || !visible(it->second)) return CKR_OBJECT_HANDLE_INVALID;
  CK_RV rv = CKR_OK;
  for (CK_ULONG i = 0; i < n; ++i) {
    auto a = it->second.attrs.find(t[i].type);
    if (a == it->second.attrs.end()) {
      t[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_ATTRIBUTE_TYPE_INVALID;
      continue;
    }
    const CK_ULONG len = static_cast<CK_ULONG>(a->second.size());
    if (!t[i].pValue) {
      t[i].ulValueLen = len;
    } else if (t[i].ulValueLen < len) {
      t[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(t[i].pValue, a->second.data(), len);
      t[i].ulValueLen = cfg.oversize == "attribute" ? len + 4096 : len;
    }
  }
  return rv;
}

CK_RV FindObjectsInit(CK_SESSION_HANDLE s, CK_ATTRIBUTE* t, CK_ULONG n) {
  LOCKED_CHECK(s);
  SessionState& st = g.sessions[s];
  st.found.clear();
  st.foundPos = 0;
  for (auto& [h, o] : g.objects) {
    if (!visible(o)) continue;
    bool match = true;
    for (CK_ULONG i = 0; i < n && match; ++i) {
      auto a = o.attrs.find(t[i].type);
      const auto* p = static_cast<const unsigned char*>(t[i].pValue);
      match = a != o.attrs.end() && a->second == Bytes(p, p + t[i].ulValueLen);
    }
    if (match) st.found.push_back(h);
  }
  return CKR_OK;
}

CK_RV FindObjects(CK_SESSION_HANDLE s, CK_OBJECT_HANDLE* out, CK_ULONG max, CK_ULONG* count) {
  LOCKED_CHECK(s);
  SessionState& st = g.sessions[s];
  CK_ULONG n = 0;
  while (n < max && st.foundPos < st.found.size()) out[n++] = st.found[st.foundPos++];
  // A library that counts past the room it was given (and writes only what fits).
  *count = cfg.oversize == "find" && n ? max + 1000 : n;
  return CKR_OK;
}

CK_RV FindObjectsFinal(CK_SESSION_HANDLE s) {
  LOCKED_CHECK(s);
  g.sessions[s].found.clear();
  return CKR_OK;
}

Bytes bnBytes(const BIGNUM* b) {
  Bytes v(static_cast<std::size_t>(BN_num_bytes(b)));
  BN_bn2bin(b, v.data());
  return v;
}

CK_RV GenerateKeyPair(CK_SESSION_HANDLE s, CK_MECHANISM* m, CK_ATTRIBUTE* pubT, CK_ULONG pubN, CK_ATTRIBUTE* privT,
                      CK_ULONG privN, CK_OBJECT_HANDLE* pub, CK_OBJECT_HANDLE* priv) {
  LOCKED_CHECK(s);
  if (!g.userLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  Object po, ko;
  for (CK_ULONG i = 0; i < pubN; ++i) {
    const auto* p = static_cast<const unsigned char*>(pubT[i].pValue);
    po.attrs[pubT[i].type] = Bytes(p, p + pubT[i].ulValueLen);
  }
  for (CK_ULONG i = 0; i < privN; ++i) {
    const auto* p = static_cast<const unsigned char*>(privT[i].pValue);
    ko.attrs[privT[i].type] = Bytes(p, p + privT[i].ulValueLen);
  }
  EVP_PKEY* key = nullptr;
  if (m->mechanism == CKM_RSA_PKCS_KEY_PAIR_GEN) {
    CK_ULONG bits = 0;
    const Bytes& b = po.attrs[CKA_MODULUS_BITS];
    if (b.size() != sizeof bits) return CKR_TEMPLATE_INCOMPLETE;
    std::memcpy(&bits, b.data(), sizeof bits);
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    if (!key) return CKR_FUNCTION_FAILED;
    BIGNUM *n = nullptr, *e = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
    po.attrs[CKA_MODULUS] = bnBytes(n);
    po.attrs[CKA_PUBLIC_EXPONENT] = bnBytes(e);
    BN_free(n);
    BN_free(e);
    po.attrs[CKA_KEY_TYPE] = ko.attrs[CKA_KEY_TYPE] = bytesOf<CK_KEY_TYPE>(CKK_RSA);
  } else if (m->mechanism == CKM_EC_KEY_PAIR_GEN) {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key) return CKR_FUNCTION_FAILED;
    unsigned char point[65];
    size_t len = 0;
    EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &len);
    Bytes der = {0x04, static_cast<unsigned char>(len)};
    der.insert(der.end(), point, point + len);
    po.attrs[CKA_EC_POINT] = der;
    ko.attrs[CKA_EC_PARAMS] = po.attrs[CKA_EC_PARAMS];
    po.attrs[CKA_KEY_TYPE] = ko.attrs[CKA_KEY_TYPE] = bytesOf<CK_KEY_TYPE>(CKK_EC);
  } else {
    return CKR_MECHANISM_INVALID;
  }
  po.attrs[CKA_CLASS] = bytesOf<CK_OBJECT_CLASS>(CKO_PUBLIC_KEY);
  ko.attrs[CKA_CLASS] = bytesOf<CK_OBJECT_CLASS>(CKO_PRIVATE_KEY);
  ko.attrs[CKA_ALWAYS_AUTHENTICATE] = Bytes{static_cast<unsigned char>(cfg.alwaysAuth ? CK_TRUE : CK_FALSE)};
  ko.key = key;
  *pub = g.next++;
  g.objects[*pub] = std::move(po);
  *priv = g.next++;
  g.objects[*priv] = std::move(ko);
  return CKR_OK;
}

CK_RV SignInit(CK_SESSION_HANDLE s, CK_MECHANISM* m, CK_OBJECT_HANDLE key) {
  LOCKED_CHECK(s);
  if (!g.userLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  auto it = g.objects.find(key);
  if (it == g.objects.end() || !it->second.key) return CKR_KEY_HANDLE_INVALID;
  if (m->mechanism != CKM_RSA_PKCS && m->mechanism != CKM_ECDSA) return CKR_MECHANISM_INVALID;
  record(m->mechanism == CKM_RSA_PKCS ? "C_SignInit CKM_RSA_PKCS" : "C_SignInit CKM_ECDSA");
  SessionState& st = g.sessions[s];
  if (st.signing) return CKR_OPERATION_ACTIVE;
  st.signing = true;
  st.contextLoggedIn = false;
  st.signKey = key;
  st.mech = m->mechanism;
  return CKR_OK;
}

CK_RV Sign(CK_SESSION_HANDLE s, CK_BYTE* data, CK_ULONG n, CK_BYTE* sig, CK_ULONG* sigLen) {
  LOCKED_CHECK(s);
  SessionState& st = g.sessions[s];
  if (!st.signing) return CKR_OPERATION_NOT_INITIALIZED;
  EVP_PKEY* key = g.objects[st.signKey].key;
  const bool ec = st.mech == CKM_ECDSA;
  const CK_ULONG need = cfg.oversize == "sign" ? 1 << 20 : ec ? 64 : static_cast<CK_ULONG>(EVP_PKEY_get_size(key));
  if (!sig) {
    *sigLen = need;
    return CKR_OK;
  }
  if (*sigLen < need) {
    *sigLen = need;
    return CKR_BUFFER_TOO_SMALL;  // the operation stays active
  }
  st.signing = false;
  if (cfg.alwaysAuth && !st.contextLoggedIn) return CKR_USER_NOT_LOGGED_IN;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  Bytes out(EVP_PKEY_get_size(key));
  size_t len = out.size();
  bool ok = ctx && EVP_PKEY_sign_init(ctx) == 1 &&
            (ec || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1) &&
            EVP_PKEY_sign(ctx, out.data(), &len, data, n) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) return CKR_FUNCTION_FAILED;
  if (ec) {
    const unsigned char* p = out.data();
    ECDSA_SIG* es = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len));
    ok = es && BN_bn2binpad(ECDSA_SIG_get0_r(es), sig, 32) == 32 && BN_bn2binpad(ECDSA_SIG_get0_s(es), sig + 32, 32) == 32;
    ECDSA_SIG_free(es);
    if (!ok) return CKR_FUNCTION_FAILED;
    *sigLen = 64;
  } else {
    std::memcpy(sig, out.data(), len);
    *sigLen = static_cast<CK_ULONG>(len);
  }
  if (cfg.oversize == "sign" || cfg.oversize == "signed") *sigLen += 1 << 20;
  return CKR_OK;
}

CK_FUNCTION_LIST makeList() {
  CK_FUNCTION_LIST f;
  std::memset(&f, 0, sizeof f);
  f.version = {2, 40};
  f.C_Initialize = Initialize;
  f.C_Finalize = Finalize;
  f.C_GetInfo = GetInfo;
  f.C_GetSlotList = GetSlotList;
  f.C_GetTokenInfo = GetTokenInfo;
  f.C_GetMechanismInfo = GetMechanismInfo;
  f.C_InitToken = InitToken;
  f.C_InitPIN = InitPIN;
  f.C_OpenSession = OpenSession;
  f.C_CloseSession = CloseSession;
  f.C_CloseAllSessions = CloseAllSessions;
  f.C_GetSessionInfo = GetSessionInfo;
  f.C_Login = Login;
  f.C_Logout = Logout;
  f.C_CreateObject = CreateObject;
  f.C_DestroyObject = DestroyObject;
  f.C_GetAttributeValue = GetAttributeValue;
  f.C_FindObjectsInit = FindObjectsInit;
  f.C_FindObjects = FindObjects;
  f.C_FindObjectsFinal = FindObjectsFinal;
  f.C_GenerateKeyPair = GenerateKeyPair;
  f.C_SignInit = SignInit;
  f.C_Sign = Sign;
  return f;
}

CK_FUNCTION_LIST g_list = makeList();

}  // namespace

VT_MODULE_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) noexcept {
  if (!list) return CKR_ARGUMENTS_BAD;
  *list = &g_list;
  return CKR_OK;
}
