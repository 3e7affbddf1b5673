#include "p11_key.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "bytes.h"
#include "ck_rv_codes.h"
#include "dn_name.h"
#include "fixed_text.h"
#include "key_crypto.h"
#include "key_info.h"
#include "key_pairs.h"
#include "p11key_status.h"
#include "request_text.h"
#include "token_sign.h"

namespace p11key {
namespace {

using NamePtr = vt::X509NamePtr;
using PkeyPtr = vt::EvpPkeyPtr;
using ReqPtr = vt::X509ReqPtr;
using vt::X509Ptr;

constexpr std::size_t kMaxPin = 64;

bool sameName(const Bytes& der, const X509_NAME* name) {
  const unsigned char* p = der.data();
  NamePtr n(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())));
  return n && X509_NAME_cmp(n.get(), name) == 0;
}

bool certificateSubjectIs(const KeyPair& p, const X509_NAME* name) {
  return p.cert && X509_NAME_cmp(X509_get_subject_name(p.cert.get()), name) == 0;
}

// Removes a key pair just made unless the request it was made for succeeds.
class KeyPairUndo {
 public:
  KeyPairUndo(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE pub, CK_OBJECT_HANDLE priv)
      : fn_(fn), s_(s), pub_(pub), priv_(priv) {}
  ~KeyPairUndo() {
    if (!armed_) return;
    fn_->C_DestroyObject(s_, priv_);
    fn_->C_DestroyObject(s_, pub_);
  }
  void keep() { armed_ = false; }

 private:
  CK_FUNCTION_LIST* fn_;
  CK_SESSION_HANDLE s_;
  CK_OBJECT_HANDLE pub_, priv_;
  bool armed_ = true;
};

}  // namespace

void P11Key::tidy() {
  for (auto it = kept_.begin(); it != kept_.end();)
    it = it->second.loggedIn && !it->second.signatureOpen ? std::next(it) : kept_.erase(it);
}

int P11Key::session(const std::string& mediaId, bool login, const char* operation, Token& token,
                    CK_SESSION_HANDLE& s) {
  const int c = findToken(fn_, settings_, mediaId, token);
  if (c != code::kOk) {
    kept_.erase(mediaId);
    return c;
  }
  return sessionOn(token, login, operation, s);
}

int P11Key::sessionOn(const Token& token, bool login, const char* operation, CK_SESSION_HANDLE& s) {
  int c = code::kOk;
  auto it = kept_.find(token.serial);
  if (it != kept_.end() && it->second.caller != caller_) {
    // Another caller's login: ended (logged out, closed) before this caller
    // touches the token, which then asks this caller for its own PIN.
    if (it->second.session) it->second.session.fn()->C_Logout(it->second.session.handle());
    it->second.loggedIn = false;
    kept_.erase(it);
    it = kept_.end();
  }
  if (it != kept_.end()) {
    CK_SESSION_INFO info = {};
    // A kept session on another slot, or one the library no longer knows
    // (the token was pulled and put back): start again.
    if (it->second.slot != token.slot || fn_->C_GetSessionInfo(it->second.session.handle(), &info) != CKR_OK) {
      it->second.loggedIn = false;
      kept_.erase(it);
      it = kept_.end();
    } else {
      it->second.loggedIn = info.state == CKS_RW_USER_FUNCTIONS || info.state == CKS_RO_USER_FUNCTIONS;
    }
  }
  if (it == kept_.end()) {
    KeptSession k;
    k.slot = token.slot;
    k.caller = caller_;
    if ((c = Session::open(fn_, token.slot, k.session)) != code::kOk) return c;
    it = kept_.emplace(token.serial, std::move(k)).first;
  }
  // A token that wants no login (its CKF_LOGIN_REQUIRED clear) is used as
  // it is: there is no PIN to ask for, and C_Login would refuse one.
  const bool needsLogin = login && (token.flags & CKF_LOGIN_REQUIRED) != 0;
  if (needsLogin && !it->second.loggedIn && (c = logIn(token, it->second, operation)) != code::kOk) return c;
  s = it->second.session.handle();
  return code::kOk;
}

int P11Key::inventory(const std::string& mediaId, bool login, const char* operation, Token& token,
                      CK_SESSION_HANDLE& s, Inventory& inv) {
  const int c = session(mediaId, login, operation, token, s);
  return c != code::kOk ? c : readInventory(fn_, s, inv);
}

int P11Key::logIn(const Token& token, KeptSession& k, const char* operation) {
  if (token.flags & CKF_USER_PIN_LOCKED) return code::kLocked;
  if (!(token.flags & CKF_USER_PIN_INITIALIZED)) return code::kPin;
  CK_RV rv;
  if (token.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
    rv = fn_->C_Login(k.session.handle(), CKU_USER, nullptr, 0);  // the reader's own PIN pad
  } else {
    vt::SecretText pin;
    if (const int c = userPin(token, operation, pin); c != code::kOk) return c;
    rv = fn_->C_Login(k.session.handle(), CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(pin.data()),
                      static_cast<CK_ULONG>(pin.size()));
  }
  if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) return codeForRv(rv);
  k.loggedIn = true;
  return code::kOk;
}

int P11Key::userPin(const Token& token, const char* operation, vt::SecretText& pin) {
  if (pins_(token.serial, token.label, vtmod::PinUse::User, operation, pin) != code::kOk || pin.empty())
    return code::kPin;
  return code::kOk;
}

int P11Key::sign(const Token& token, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE privateKey, bool ec, const Bytes& message,
                 const char* operation, Bytes& signature) {
  bool open = false;
  const int c = signOnToken(fn_, s, token.slot, privateKey, ec, message,
                            [&] { return contextLogin(token, s, operation); }, signature, open);
  if (open)
    if (auto it = kept_.find(token.serial); it != kept_.end()) it->second.signatureOpen = true;
  return c;
}

int P11Key::contextLogin(const Token& token, CK_SESSION_HANDLE s, const char* operation) {
  CK_RV rv;
  if (token.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
    rv = fn_->C_Login(s, CKU_CONTEXT_SPECIFIC, nullptr, 0);
  } else {
    vt::SecretText pin;
    if (const int c = userPin(token, operation, pin); c != code::kOk) return c;
    rv = fn_->C_Login(s, CKU_CONTEXT_SPECIFIC, reinterpret_cast<CK_UTF8CHAR*>(pin.data()),
                      static_cast<CK_ULONG>(pin.size()));
  }
  return codeForRv(rv);
}

int P11Key::mediaIds(std::string& out) {
  std::vector<Token> tokens;
  const int c = servedTokens(fn_, settings_, tokens);
  if (c != code::kOk) return c;
  out.clear();
  for (const Token& t : tokens) {
    if (!out.empty()) out += '|';
    out += t.serial;
  }
  return code::kOk;
}

int P11Key::tokenCount(int& count) {
  std::vector<Token> tokens;
  const int c = servedTokens(fn_, settings_, tokens);
  if (c == code::kOk) count = static_cast<int>(tokens.size());
  return c;
}

int P11Key::idValue(const std::string& mediaId, Bytes& out) {
  Token t;
  const int c = findToken(fn_, settings_, mediaId, t);
  if (c != code::kOk) return c;
  // Stable for the token across re-initialisations, different between tokens.
  Bytes fields(t.info.manufacturerID, t.info.manufacturerID + sizeof t.info.manufacturerID);
  fields.insert(fields.end(), t.info.model, t.info.model + sizeof t.info.model);
  fields.insert(fields.end(), t.info.serialNumber, t.info.serialNumber + sizeof t.info.serialNumber);
  Bytes h(32);
  unsigned int n = 0;
  if (EVP_Digest(fields.data(), fields.size(), h.data(), &n, EVP_sha256(), nullptr) != 1) return code::kInternal;
  h.resize(16);
  out = std::move(h);
  return code::kOk;
}

std::string P11Key::cspName() {
  CK_INFO info = {};
  std::string name;
  if (fn_->C_GetInfo(&info) == CKR_OK) name = fixedText(info.libraryDescription);
  return name.empty() ? "Vartok PKCS#11 key" : name;
}

int P11Key::initCard(const std::string& mediaId, const vt::SecretText& pin, const vt::SecretText& pinAgain) {
  if (!(pin == pinAgain) || pin.empty() || pin.size() > kMaxPin) return code::kBadArgument;
  Token t;
  int c = findToken(fn_, settings_, mediaId, t);
  if (c != code::kOk) return c;
  kept_.erase(mediaId);  // C_InitToken wants no session of ours open
  const bool pinPad = (t.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
  vt::SecretText so;
  if (!pinPad &&
      (pins_(mediaId, t.label, vtmod::PinUse::SecurityOfficer, "initCard", so) != code::kOk || so.empty()))
    return code::kPin;  // an empty one would reach C_InitToken as the PIN pad's null
  CK_UTF8CHAR* soPin = pinPad ? nullptr : reinterpret_cast<CK_UTF8CHAR*>(so.data());
  const CK_ULONG soLen = pinPad ? 0 : static_cast<CK_ULONG>(so.size());
  // C_InitToken wipes every object, and not every library checks the PIN it
  // is given (NSS's softoken wipes for any): the security officer logs in
  // first, so a wrong PIN changes nothing on any library.
  if ((c = checkSecurityOfficer(t, soPin, soLen)) != code::kOk) return c;
  CK_RV rv = fn_->C_InitToken(t.slot, soPin, soLen, t.info.label);
  switch (rv) {
    case CKR_OK: break;
    case CKR_FUNCTION_NOT_SUPPORTED:
    case CKR_TOKEN_WRITE_PROTECTED:
    case CKR_ACTION_PROHIBITED: return code::kInitRefused;
    default: return codeForRv(rv);
  }
  KeptSession k;
  k.slot = t.slot;
  k.caller = caller_;
  if ((c = Session::open(fn_, t.slot, k.session)) != code::kOk) return c;
  const CK_SESSION_HANDLE s = k.session.handle();
  if ((rv = fn_->C_Login(s, CKU_SO, soPin, soLen)) != CKR_OK) return codeForRv(rv);
  // On a PIN pad every PIN is typed on the reader: the texts given were
  // only checked to be equal.
  CK_UTF8CHAR* userPin = pinPad ? nullptr : reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(pin.data()));
  const CK_ULONG userLen = pinPad ? 0 : static_cast<CK_ULONG>(pin.size());
  rv = fn_->C_InitPIN(s, userPin, userLen);
  fn_->C_Logout(s);
  if (rv == CKR_PIN_LEN_RANGE || rv == CKR_PIN_INVALID || rv == CKR_PIN_TOO_WEAK) return code::kBadArgument;
  if (rv != CKR_OK) return codeForRv(rv);
  rv = fn_->C_Login(s, CKU_USER, userPin, userLen);
  if (rv != CKR_OK) return codeForRv(rv);
  k.loggedIn = true;
  kept_[mediaId] = std::move(k);
  return code::kOk;
}

int P11Key::checkSecurityOfficer(const Token& t, CK_UTF8CHAR* soPin, CK_ULONG soLen) {
  Session check;
  int c = Session::open(fn_, t.slot, check);
  if (c != code::kOk) return c;
  const CK_RV rv = fn_->C_Login(check.handle(), CKU_SO, soPin, soLen);
  if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
    fn_->C_Logout(check.handle());
    return code::kOk;
  }
  // A token with no security officer to log in (NSS once it has a
  // password) cannot be initialised safely.
  if (rv == CKR_USER_TYPE_INVALID) return code::kInitRefused;
  return codeForRv(rv);
}

int P11Key::createRequest(const std::string& mediaId, std::string_view requestText, std::size_t room,
                          std::string& text) {
  softkey::RequestOrder order;
  int c = softkey::parseRequestText(requestText, order);
  if (c != code::kOk) return c;
  NamePtr subject(X509_NAME_new());
  if (!subject) return code::kNoMemory;
  for (const auto& [field, value] : order.subject)
    if (X509_NAME_add_entry_by_txt(subject.get(), field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.data()),
                                   static_cast<int>(value.size()), -1, 0) != 1)
      return code::kRequest;
  const Bytes subjectDer = vt::derOf(i2d_X509_NAME, subject.get());
  if (subjectDer.empty()) return code::kRequest;

  Token t;
  CK_SESSION_HANDLE s = 0;
  if ((c = session(mediaId, true, "CreatePKCS10", t, s)) != code::kOk) return c;

  const bool ec = order.kind == softkey::KeyKind::Ec256;
  Bytes id(16);
  if (RAND_bytes(id.data(), static_cast<int>(id.size())) != 1) return code::kInternal;
  const std::string label = "Vartok " + vt::toHex(id.data(), 8);
  CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
  CK_OBJECT_CLASS pubClass = CKO_PUBLIC_KEY, privClass = CKO_PRIVATE_KEY;
  CK_KEY_TYPE keyType = ec ? CKK_EC : CKK_RSA;
  CK_ULONG bits = order.kind == softkey::KeyKind::Rsa4096 ? 4096 : order.kind == softkey::KeyKind::Rsa3072 ? 3072 : 2048;
  CK_BYTE exponent[] = {0x01, 0x00, 0x01};
  Bytes params = p256Params();
  std::vector<CK_ATTRIBUTE> pubT = {{CKA_CLASS, &pubClass, sizeof pubClass},
                                    {CKA_KEY_TYPE, &keyType, sizeof keyType},
                                    {CKA_TOKEN, &yes, sizeof yes},
                                    {CKA_PRIVATE, &no, sizeof no},
                                    {CKA_VERIFY, &yes, sizeof yes},
                                    {CKA_ID, id.data(), static_cast<CK_ULONG>(id.size())},
                                    {CKA_LABEL, const_cast<char*>(label.data()), static_cast<CK_ULONG>(label.size())}};
  if (ec) {
    pubT.push_back({CKA_EC_PARAMS, params.data(), static_cast<CK_ULONG>(params.size())});
  } else {
    pubT.push_back({CKA_MODULUS_BITS, &bits, sizeof bits});
    pubT.push_back({CKA_PUBLIC_EXPONENT, exponent, sizeof exponent});
  }
  std::vector<CK_ATTRIBUTE> privT = {
      {CKA_CLASS, &privClass, sizeof privClass},
      {CKA_KEY_TYPE, &keyType, sizeof keyType},
      {CKA_TOKEN, &yes, sizeof yes},
      {CKA_PRIVATE, &yes, sizeof yes},
      {CKA_SENSITIVE, &yes, sizeof yes},
      {CKA_EXTRACTABLE, &no, sizeof no},
      {CKA_SIGN, &yes, sizeof yes},
      {CKA_ID, id.data(), static_cast<CK_ULONG>(id.size())},
      {CKA_LABEL, const_cast<char*>(label.data()), static_cast<CK_ULONG>(label.size())},
      // How deleteTempKeyOrCert finds a key whose certificate has not come yet.
      {CKA_SUBJECT, const_cast<uint8_t*>(subjectDer.data()), static_cast<CK_ULONG>(subjectDer.size())}};
  CK_MECHANISM gen = {ec ? CKM_EC_KEY_PAIR_GEN : CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
  CK_OBJECT_HANDLE pub = 0, priv = 0;
  CK_RV rv = fn_->C_GenerateKeyPair(s, &gen, pubT.data(), static_cast<CK_ULONG>(pubT.size()), privT.data(),
                                    static_cast<CK_ULONG>(privT.size()), &pub, &priv);
  if (rv != CKR_OK) {
    c = codeForRv(rv);
    return c == code::kTokenFailed ? code::kKeyGen : c;
  }
  KeyPairUndo undo(fn_, s, pub, priv);

  PkeyPtr key = publicKeyOf(fn_, s, pub, c);
  if (!key) return c;
  ReqPtr req(X509_REQ_new());
  vt::OpenSslPtr<X509_ALGOR, X509_ALGOR_free> alg(X509_ALGOR_new());
  if (!req || !alg || X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_subject_name(req.get(), subject.get()) != 1 ||
      X509_REQ_set_pubkey(req.get(), key.get()) != 1)
    return code::kRequest;
  if (ec) X509_ALGOR_set0(alg.get(), OBJ_nid2obj(NID_ecdsa_with_SHA256), V_ASN1_UNDEF, nullptr);
  else X509_ALGOR_set0(alg.get(), OBJ_nid2obj(NID_sha256WithRSAEncryption), V_ASN1_NULL, nullptr);
  if (X509_REQ_set1_signature_algo(req.get(), alg.get()) != 1) return code::kRequest;
  unsigned char* tbsP = nullptr;
  const int tbsN = i2d_re_X509_REQ_tbs(req.get(), &tbsP);
  if (tbsN <= 0) return code::kRequest;
  const Bytes tbs(tbsP, tbsP + tbsN);
  OPENSSL_free(tbsP);
  Bytes sig;
  c = sign(t, s, priv, ec, tbs, "CreatePKCS10", sig);
  if (c != code::kOk) return c;
  if (ec && (sig = ecdsaDer(sig)).empty()) return code::kNonsense;
  ASN1_BIT_STRING* bits1 = ASN1_BIT_STRING_new();
  if (!bits1 || ASN1_BIT_STRING_set(bits1, sig.data(), static_cast<int>(sig.size())) != 1) {
    ASN1_BIT_STRING_free(bits1);
    return code::kNoMemory;
  }
  // No unused bits, whatever the last byte: OpenSSL would otherwise derive them.
  bits1->flags &= ~0x07L;
  bits1->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  X509_REQ_set0_signature(req.get(), bits1);
  // A token that signed something else (or with another key) is caught here.
  if (X509_REQ_verify(req.get(), key.get()) != 1) return code::kTokenFailed;
  const Bytes der = vt::derOf(i2d_X509_REQ, req.get());
  if (der.empty()) return code::kRequest;
  const std::string body = vt::EncodeBase64(der.data(), der.size());
  text = order.format == softkey::RequestFormat::Pem
             ? "-----BEGIN CERTIFICATE REQUEST-----\n" + body + "-----END CERTIFICATE REQUEST-----\n"
             : body;
  if (text.size() + 1 > room) return code::kBufferTooSmall;
  undo.keep();
  return code::kOk;
}

int P11Key::writeCertificates(const std::string& mediaId, std::string_view text) {
  std::vector<X509Ptr> certs;
  for (std::string_view piece : vt::splitJoined(text)) {
    const auto der = vt::DecodePemOrBase64(piece, "CERTIFICATE");
    X509Ptr cert = der ? parseCertificate(*der) : nullptr;
    if (!cert || !X509_get0_pubkey(cert.get())) return code::kCertParse;
    certs.push_back(std::move(cert));
  }
  Token t;
  CK_SESSION_HANDLE s = 0;
  Inventory inv;
  int c = inventory(mediaId, true, "WritePKCS7", t, s, inv);
  if (c != code::kOk) return c;
  // Every certificate is matched before anything is written.
  std::vector<std::pair<KeyPair*, Bytes>> writes;
  std::vector<X509*> written;
  for (const X509Ptr& cert : certs) {
    bool ec = false;
    const auto form = softkey::keyInfoForm(X509_get0_pubkey(cert.get()), ec);
    KeyPair* pair = nullptr;
    for (KeyPair& p : inv.pairs)
      if (form && p.privateKey && p.ec == ec && p.form == *form) pair = &p;
    if (!pair) {
      // The chain's CA certificates stay off the token: one marked as a CA,
      // or the issuer of another certificate handed over with it.
      bool ca = X509_check_ca(cert.get()) != 0;
      for (const X509Ptr& other : certs)
        ca = ca || (other != cert && X509_check_issued(cert.get(), other.get()) == X509_V_OK);
      if (ca) continue;
      return code::kCertNoKey;
    }
    Bytes der = vt::derOf(i2d_X509, cert.get());
    if (der.empty()) return code::kCertParse;
    if (pair->certificateDer == der) return code::kCertAgain;
    for (const auto& w : writes)
      if (w.first == pair) return code::kCertAgain;
    writes.emplace_back(pair, std::move(der));
    written.push_back(cert.get());
  }
  if (writes.empty()) return code::kCertNoKey;
  // All or none: every new certificate is made before any old one goes, and
  // a failure removes what this call made. A renewal's old certificate that
  // cannot be removed fails the call too (the key pair would show either).
  const auto refused = [](CK_RV rv) {
    const int c = codeForRv(rv);
    return c == code::kUnsupported || c == code::kTokenFailed ? code::kStoreWrite : c;
  };
  std::vector<CK_OBJECT_HANDLE> made;
  const auto undo = [&](std::size_t from) {
    for (std::size_t i = from; i < made.size(); ++i) fn_->C_DestroyObject(s, made[i]);
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    KeyPair& p = *writes[i].first;
    const Bytes& der = writes[i].second;
    X509* cert = written[i];
    const Bytes subject = vt::derOf(i2d_X509_NAME, X509_get_subject_name(cert));
    const Bytes issuer = vt::derOf(i2d_X509_NAME, X509_get_issuer_name(cert));
    const Bytes serial = vt::derOf(i2d_ASN1_INTEGER, X509_get0_serialNumber(cert));
    Bytes label;
    if (readAttribute(fn_, s, p.privateKey, CKA_LABEL, label) != code::kOk) label.clear();
    CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE type = CKC_X_509;
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    std::vector<CK_ATTRIBUTE> templ = {
        {CKA_CLASS, &cls, sizeof cls},
        {CKA_CERTIFICATE_TYPE, &type, sizeof type},
        {CKA_TOKEN, &yes, sizeof yes},
        {CKA_PRIVATE, &no, sizeof no},
        {CKA_SUBJECT, const_cast<uint8_t*>(subject.data()), static_cast<CK_ULONG>(subject.size())},
        {CKA_ISSUER, const_cast<uint8_t*>(issuer.data()), static_cast<CK_ULONG>(issuer.size())},
        {CKA_SERIAL_NUMBER, const_cast<uint8_t*>(serial.data()), static_cast<CK_ULONG>(serial.size())},
        {CKA_VALUE, const_cast<uint8_t*>(der.data()), static_cast<CK_ULONG>(der.size())},
        {CKA_ID, p.id.data(), static_cast<CK_ULONG>(p.id.size())}};
    if (!label.empty()) templ.push_back({CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())});
    CK_OBJECT_HANDLE h = 0;
    const CK_RV rv = fn_->C_CreateObject(s, templ.data(), static_cast<CK_ULONG>(templ.size()), &h);
    if (rv != CKR_OK) {
      undo(0);
      return refused(rv);
    }
    made.push_back(h);
  }
  // A renewal: the new certificate replaces the key pair's old one. Should a
  // later one stay, the pairs renewed before it keep their new certificate
  // (their old one is gone) and the rest keep their old.
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const CK_OBJECT_HANDLE old = writes[i].first->certificate;
    if (!old) continue;
    if (const CK_RV rv = fn_->C_DestroyObject(s, old); rv != CKR_OK) {
      undo(i);
      return refused(rv);
    }
  }
  return code::kOk;
}

int P11Key::certDns(const std::string& mediaId, std::string& out) {
  Token t;
  CK_SESSION_HANDLE s = 0;
  Inventory inv;
  const int c = inventory(mediaId, false, "getAllCertDN", t, s, inv);
  if (c != code::kOk) return c;
  std::string joined;
  bool first = true;
  for (const KeyPair& p : inv.pairs) {
    if (!p.cert) continue;
    if (!first) joined += "||";
    joined += softkey::dnText(X509_get_subject_name(p.cert.get()));
    first = false;
  }
  out = std::move(joined);
  return code::kOk;
}

int P11Key::deleteByDn(const std::string& mediaId, std::string_view dn, int& removed) {
  NamePtr name = parseDn(dn);
  if (!name) return code::kNotFound;
  Token t;
  CK_SESSION_HANDLE s = 0;
  Inventory inv;
  const int c = inventory(mediaId, true, "deleteTempKeyOrCert", t, s, inv);
  if (c != code::kOk) return c;
  std::vector<const KeyPair*> doomed;
  for (const KeyPair& p : inv.pairs)
    if (!p.certificate && p.privateKey && !p.privateSubject.empty() && sameName(p.privateSubject, name.get()))
      doomed.push_back(&p);
  if (doomed.empty())
    for (const KeyPair& p : inv.pairs)
      if (certificateSubjectIs(p, name.get())) doomed.push_back(&p);
  if (doomed.empty()) return code::kNotFound;
  removed = 0;
  for (const KeyPair* p : doomed) {
    for (CK_OBJECT_HANDLE h : {p->certificate, p->privateKey, p->publicKey}) {
      if (!h) continue;
      const CK_RV rv = fn_->C_DestroyObject(s, h);
      if (rv != CKR_OK) return codeForRv(rv);
    }
    ++removed;
  }
  return code::kOk;
}

int P11Key::signValue(const std::string& mediaId, const uint8_t random[4], const Bytes& info, bool sizeOnly,
                      Bytes& out, std::size_t& size) {
  const auto keys = softkey::parseKeyInfo(info);
  if (!keys) return code::kBadArgument;
  // The size needs no login (the public keys show it); a signature does, and
  // then the one inventory, private keys and all, serves both.
  Token t;
  CK_SESSION_HANDLE s = 0;
  Inventory inv;
  int c = inventory(mediaId, !sizeOnly, "GetPubKeySignValue", t, s, inv);
  if (c != code::kOk) return c;
  const auto pairFor = [&](const softkey::InfoKey& k, bool signing) {
    return std::find_if(inv.pairs.begin(), inv.pairs.end(), [&](const KeyPair& p) {
      return (signing ? p.privateKey : p.publicKey) && p.ec == k.ec && p.form == k.key;
    });
  };
  size = 0;
  for (const softkey::InfoKey& k : *keys) {
    if (pairFor(k, false) == inv.pairs.end()) return code::kNotFound;
    size += (size ? 2 : 0) + 2 + (k.ec ? 64 : k.key.size());
  }
  // The control splits an answer whose second byte is 0x40 (an EC record
  // first) into 66-byte records: an RSA record after it could not survive that.
  if (keys->front().ec && std::any_of(keys->begin(), keys->end(), [](const softkey::InfoKey& k) { return !k.ec; }))
    return code::kUnsupported;
  if (sizeOnly) return code::kOk;
  Bytes message(4 + info.size());
  std::copy(random, random + 4, message.begin());
  std::copy(info.begin(), info.end(), message.begin() + 4);
  Bytes joined;
  for (const softkey::InfoKey& k : *keys) {
    const auto p = pairFor(k, true);
    if (p == inv.pairs.end()) return code::kNotFound;
    Bytes sig;
    c = sign(t, s, p->privateKey, k.ec, message, "GetPubKeySignValue", sig);
    if (c != code::kOk) return c;
    if (sig.size() != (k.ec ? 64 : k.key.size())) return code::kNonsense;
    if (!joined.empty()) joined.insert(joined.end(), {'|', '|'});
    joined.push_back(static_cast<uint8_t>(sig.size() >> 8));
    joined.push_back(static_cast<uint8_t>(sig.size() & 0xFF));
    joined.insert(joined.end(), sig.begin(), sig.end());
  }
  if (joined.size() != size) return code::kInternal;
  out = std::move(joined);
  return code::kOk;
}

int P11Key::deviceForDn(std::string_view dn, std::string& mediaId) {
  NamePtr name = parseDn(dn);
  if (!name) return code::kNotFound;
  std::vector<Token> tokens;
  int c = servedTokens(fn_, settings_, tokens);
  if (c != code::kOk) return c;
  // A token that cannot be read is passed over: the others are still asked.
  for (const Token& tok : tokens) {
    CK_SESSION_HANDLE s = 0;
    Inventory inv;
    if (sessionOn(tok, false, "GetDeviceSN", s) != code::kOk || readInventory(fn_, s, inv) != code::kOk) continue;
    for (const KeyPair& p : inv.pairs)
      if (certificateSubjectIs(p, name.get())) {
        mediaId = tok.serial;
        return code::kOk;
      }
  }
  return code::kNotFound;
}

}  // namespace p11key
