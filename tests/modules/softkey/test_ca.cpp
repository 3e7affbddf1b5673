#include "test_ca.h"

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace softkey::test {

namespace {
void sign(X509* cert, X509_NAME* issuer, X509_NAME* subject, EVP_PKEY* pub, EVP_PKEY* caKey, long serial) {
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_set_issuer_name(cert, issuer);
  X509_set_subject_name(cert, subject);
  X509_set_pubkey(cert, pub);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  if (X509_sign(cert, caKey, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign");
}
}  // namespace

TestCa::TestCa() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")), root_(X509_new()) {
  X509NamePtr name(X509_NAME_new());
  X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vartok Test Root"),
                             -1, -1, 0);
  sign(root_.get(), name.get(), name.get(), key_.get(), key_.get(), 1000);
}

X509ReqPtr readRequest(const std::string& text) {
  std::string body = text;
  const auto b = body.find("-----BEGIN CERTIFICATE REQUEST-----");
  if (b != std::string::npos) {
    const auto e = body.find("-----END");
    body = body.substr(b + 35, e - b - 35);
  }
  const auto der = DecodeBase64Strict(body);
  if (!der) return nullptr;
  const unsigned char* p = der->data();
  return X509ReqPtr(d2i_X509_REQ(nullptr, &p, static_cast<long>(der->size())));
}

X509Ptr TestCa::issue(const std::string& requestText, long serial) {
  X509ReqPtr req = readRequest(requestText);
  if (!req || X509_REQ_verify(req.get(), X509_REQ_get0_pubkey(req.get())) != 1) return nullptr;
  X509Ptr cert(X509_new());
  sign(cert.get(), X509_get_subject_name(root_.get()), X509_REQ_get_subject_name(req.get()),
       X509_REQ_get0_pubkey(req.get()), key_.get(), serial);
  return cert;
}

Bytes certificateDer(X509* cert) {
  const int n = i2d_X509(cert, nullptr);
  Bytes der(static_cast<std::size_t>(n));
  unsigned char* p = der.data();
  i2d_X509(cert, &p);
  return der;
}

std::string certificateText(X509* cert) {
  const Bytes der = certificateDer(cert);
  return EncodeBase64(der.data(), der.size());
}

Bytes keyInfoFor(const std::vector<std::string>& requests) {
  Bytes info;
  for (const std::string& text : requests) {
    if (!info.empty()) info.insert(info.end(), {'|', '|'});
    X509ReqPtr req = readRequest(text);
    if (!req) throw std::runtime_error("request");
    const unsigned char* d = nullptr;
    int bitsLength = 0;
    X509_PUBKEY_get0_param(nullptr, &d, &bitsLength, nullptr, X509_REQ_get_X509_PUBKEY(req.get()));
    if (d && bitsLength == 65) {
      info.insert(info.end(), {0x00, 0x20});
      info.insert(info.end(), d + 1, d + 33);
      info.insert(info.end(), {0x00, 0x20});
      info.insert(info.end(), d + 33, d + 65);
      continue;
    }
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(X509_REQ_get0_pubkey(req.get()), OSSL_PKEY_PARAM_RSA_N, &n);
    BignumPtr owner(n);
    Bytes mod(static_cast<std::size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, mod.data());
    info.push_back(static_cast<uint8_t>(mod.size() >> 8));
    info.push_back(static_cast<uint8_t>(mod.size()));
    info.insert(info.end(), mod.begin(), mod.end());
    info.insert(info.end(), {0x00, 0x03, 0x01, 0x00, 0x01});
  }
  return info;
}

bool verifyRecord(EVP_PKEY* key, const Bytes& message, const uint8_t* record, std::size_t n) {
  if (n < 2 || static_cast<std::size_t>(record[0] << 8 | record[1]) != n - 2) return false;
  Bytes sig(record + 2, record + n);
  if (EVP_PKEY_is_a(key, "EC")) {
    if (sig.size() != 64) return false;
    ECDSA_SIG* s = ECDSA_SIG_new();
    ECDSA_SIG_set0(s, BN_bin2bn(sig.data(), 32, nullptr), BN_bin2bn(sig.data() + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int len = i2d_ECDSA_SIG(s, &der);
    ECDSA_SIG_free(s);
    sig.assign(der, der + len);
    OPENSSL_free(der);
  }
  EvpMdCtxPtr md(EVP_MD_CTX_new());
  return EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(md.get(), sig.data(), sig.size(), message.data(), message.size()) == 1;
}

}  // namespace softkey::test
