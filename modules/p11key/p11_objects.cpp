#include "p11_objects.h"

#include "ck_rv_codes.h"
#include "fixed_text.h"
#include "p11key_status.h"

namespace p11key {
namespace {

constexpr CK_ULONG kMaxSlots = 1024;
constexpr CK_ULONG kMaxAttribute = 1 << 20;  // a certificate or key value; far beyond any real one
constexpr CK_ULONG kFindBatch = 64;
constexpr std::size_t kMaxObjects = 100000;

// Ends an object search, whatever happened in between.
struct FindScope {
  CK_FUNCTION_LIST* fn;
  CK_SESSION_HANDLE s;
  ~FindScope() { fn->C_FindObjectsFinal(s); }
};

}  // namespace

int slotsWithToken(CK_FUNCTION_LIST* fn, std::vector<CK_SLOT_ID>& out) {
  // Tokens may come between the count and the list: a few tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    CK_ULONG n = 0;
    CK_RV rv = fn->C_GetSlotList(CK_TRUE, nullptr, &n);
    if (rv != CKR_OK) return codeForRv(rv);
    if (n > kMaxSlots) return code::kNonsense;
    std::vector<CK_SLOT_ID> slots(n ? n : 1);
    CK_ULONG got = n;
    rv = fn->C_GetSlotList(CK_TRUE, slots.data(), &got);
    if (rv == CKR_BUFFER_TOO_SMALL) continue;
    if (rv != CKR_OK) return codeForRv(rv);
    if (got > n) return code::kNonsense;
    slots.resize(got);
    out = std::move(slots);
    return code::kOk;
  }
  return code::kNonsense;
}

int tokenInfo(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, Token& out) {
  Token t;
  t.slot = slot;
  const CK_RV rv = fn->C_GetTokenInfo(slot, &t.info);
  if (rv != CKR_OK) return codeForRv(rv);
  t.serial = fixedText(t.info.serialNumber);
  t.label = fixedText(t.info.label);
  t.flags = t.info.flags;
  out = std::move(t);
  return code::kOk;
}

int servedTokens(CK_FUNCTION_LIST* fn, const Settings& settings, std::vector<Token>& out) {
  std::vector<CK_SLOT_ID> slots;
  const int c = slotsWithToken(fn, slots);
  if (c != code::kOk) return c;
  out.clear();
  for (CK_SLOT_ID slot : slots) {
    if (settings.slotInvalid || (settings.slot && slot != *settings.slot)) continue;
    Token t;
    if (tokenInfo(fn, slot, t) != code::kOk || !usableMediaId(t.serial)) continue;
    if (t.flags & CKF_WRITE_PROTECTED) continue;
    if (!settings.tokenLabel.empty() && t.label != settings.tokenLabel) continue;
    // Two slots showing one serial: the first serves it, so a media ID names one token.
    bool seen = false;
    for (const Token& o : out) seen = seen || o.serial == t.serial;
    if (!seen) out.push_back(std::move(t));
  }
  // A token that is only absent cannot be told from a setting that names
  // none: both read as the administrator's to look at.
  return out.empty() && settings.choosesToken() ? code::kNoConfiguredToken : code::kOk;
}

int findToken(CK_FUNCTION_LIST* fn, const Settings& settings, const std::string& serial, Token& out) {
  std::vector<Token> tokens;
  const int c = servedTokens(fn, settings, tokens);
  if (c != code::kOk) return c;
  for (Token& t : tokens)
    if (t.serial == serial) {
      out = std::move(t);
      return code::kOk;
    }
  return code::kNoToken;
}

int readAttribute(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type, Bytes& out) {
  CK_ATTRIBUTE a = {type, nullptr, 0};
  CK_RV rv = fn->C_GetAttributeValue(s, o, &a, 1);
  if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return code::kNotFound;
  if (rv != CKR_OK) return codeForRv(rv);
  if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION) return code::kNotFound;
  if (a.ulValueLen > kMaxAttribute) return code::kNonsense;
  Bytes value(a.ulValueLen ? a.ulValueLen : 1);
  const CK_ULONG room = a.ulValueLen;
  a.pValue = value.data();
  rv = fn->C_GetAttributeValue(s, o, &a, 1);
  if (rv != CKR_OK) return rv == CKR_BUFFER_TOO_SMALL ? code::kNonsense : codeForRv(rv);
  if (a.ulValueLen > room) return code::kNonsense;
  value.resize(a.ulValueLen);
  out = std::move(value);
  return code::kOk;
}

int readBool(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type, bool fallback,
             bool& out) {
  Bytes v;
  const int c = readAttribute(fn, s, o, type, v);
  if (c == code::kNotFound) {
    out = fallback;
    return code::kOk;
  }
  if (c != code::kOk) return c;
  if (v.size() != sizeof(CK_BBOOL)) return code::kNonsense;
  out = v[0] != CK_FALSE;
  return code::kOk;
}

int findObjects(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, std::vector<CK_ATTRIBUTE> templ,
                std::vector<CK_OBJECT_HANDLE>& out) {
  CK_RV rv = fn->C_FindObjectsInit(s, templ.data(), static_cast<CK_ULONG>(templ.size()));
  if (rv != CKR_OK) return codeForRv(rv);
  FindScope scope{fn, s};
  std::vector<CK_OBJECT_HANDLE> found;
  for (;;) {
    CK_OBJECT_HANDLE batch[kFindBatch];
    CK_ULONG n = 0;
    rv = fn->C_FindObjects(s, batch, kFindBatch, &n);
    if (rv != CKR_OK) return codeForRv(rv);
    if (n > kFindBatch) return code::kNonsense;
    if (n == 0) break;
    found.insert(found.end(), batch, batch + n);
    if (found.size() > kMaxObjects) return code::kNonsense;  // a library that never says "no more"
  }
  out = std::move(found);
  return code::kOk;
}

int findClass(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_CLASS cls, std::vector<CK_OBJECT_HANDLE>& out) {
  CK_BBOOL yes = CK_TRUE;
  CK_CERTIFICATE_TYPE x509 = CKC_X_509;
  std::vector<CK_ATTRIBUTE> t = {{CKA_CLASS, &cls, sizeof cls}, {CKA_TOKEN, &yes, sizeof yes}};
  if (cls == CKO_CERTIFICATE) t.push_back({CKA_CERTIFICATE_TYPE, &x509, sizeof x509});
  return findObjects(fn, s, std::move(t), out);
}

bool hasMechanism(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, CK_MECHANISM_TYPE m) {
  CK_MECHANISM_INFO info = {};
  return fn->C_GetMechanismInfo(slot, m, &info) == CKR_OK && (info.flags & CKF_SIGN) != 0;
}

}  // namespace p11key
