#include "crypto_fixtures.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace vt::test {

namespace {
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL fixture failed: ") + what);
}

X509_NAME* nameOf(const char* cn) {
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vartok Test"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return name;
}

template <class T, int (*I2d)(const T*, unsigned char**)>
Bytes der(const T* object) {
  const int n = I2d(object, nullptr);
  require(n > 0, "i2d");
  Bytes out(static_cast<std::size_t>(n));
  unsigned char* p = out.data();
  I2d(object, &p);
  return out;
}
}  // namespace

EVP_PKEY* rsaKey(int bits) {
  static std::map<int, EvpPkeyPtr> keys;
  auto& key = keys[bits];
  if (!key) key.reset(EVP_RSA_gen(static_cast<unsigned>(bits)));
  require(key != nullptr, "RSA key");
  return key.get();
}

EVP_PKEY* ecP256Key() {
  static EvpPkeyPtr key(EVP_EC_gen("P-256"));
  require(key != nullptr, "EC key");
  return key.get();
}

Bytes requestDer(EVP_PKEY* key, const char* commonName) {
  X509ReqPtr req(X509_REQ_new());
  X509_REQ_set_version(req.get(), 0);
  X509_NAME* name = nameOf(commonName);
  X509_REQ_set_subject_name(req.get(), name);
  X509_NAME_free(name);
  require(X509_REQ_set_pubkey(req.get(), key) == 1, "request key");
  require(X509_REQ_sign(req.get(), key, EVP_sha256()) > 0, "request signature");
  return der<X509_REQ, i2d_X509_REQ>(req.get());
}

X509Ptr makeCertificate(const char* subject, EVP_PKEY* subjectKey, const char* issuer, EVP_PKEY* issuerKey,
                        long serial) {
  X509Ptr cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
  X509_NAME* s = nameOf(subject);
  X509_NAME* i = nameOf(issuer);
  X509_set_subject_name(cert.get(), s);
  X509_set_issuer_name(cert.get(), i);
  X509_NAME_free(s);
  X509_NAME_free(i);
  require(X509_set_pubkey(cert.get(), subjectKey) == 1, "certificate key");
  require(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "certificate signature");
  return cert;
}

Chain makeChain(const char* userName) {
  Chain chain;
  chain.root = makeCertificate("Vartok Test Root", rsaKey(2048), "Vartok Test Root", rsaKey(2048), 1);
  chain.user = makeCertificate(userName, ecP256Key(), "Vartok Test Root", rsaKey(2048), 2);
  return chain;
}

Bytes certificateDer(X509* cert) { return der<X509, i2d_X509>(cert); }

Bytes pkcs7Der(int nid, const std::vector<X509*>& certs) {
  Pkcs7Ptr p7(PKCS7_new());
  require(PKCS7_set_type(p7.get(), nid) == 1, "PKCS#7 type");
  if (nid == NID_pkcs7_signed) {
    require(PKCS7_content_new(p7.get(), NID_pkcs7_data) == 1, "PKCS#7 content");
  } else {
    // The content-encryption algorithm must be named for the DER to encode.
    require(X509_ALGOR_set0(p7->d.signed_and_enveloped->enc_data->algorithm, OBJ_nid2obj(NID_aes_128_cbc),
                            V_ASN1_NULL, nullptr) == 1,
            "PKCS#7 cipher");
  }
  for (X509* c : certs) require(PKCS7_add_certificate(p7.get(), c) == 1, "PKCS#7 certificate");
  return der<PKCS7, i2d_PKCS7>(p7.get());
}

Bytes envelopedDer(X509* recipient) {
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> recipients(sk_X509_new_null(),
                                                                        [](STACK_OF(X509)* s) { sk_X509_free(s); });
  sk_X509_push(recipients.get(), recipient);
  std::unique_ptr<BIO, int (*)(BIO*)> data(BIO_new_mem_buf("secret", 6), BIO_free);
  Pkcs7Ptr p7(PKCS7_encrypt(recipients.get(), data.get(), EVP_aes_128_cbc(), PKCS7_BINARY));
  require(p7 != nullptr, "PKCS#7 enveloped");
  return der<PKCS7, i2d_PKCS7>(p7.get());
}

std::string base64Line(const Bytes& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string base64Wrapped(const Bytes& bytes, std::size_t lineLength, const std::string& eol) {
  const std::string line = base64Line(bytes);
  std::string out;
  for (std::size_t at = 0; at < line.size(); at += lineLength) out += line.substr(at, lineLength) + eol;
  return out;
}

std::string pem(const char* label, const Bytes& bytes) {
  return std::string("-----BEGIN ") + label + "-----\n" + base64Wrapped(bytes, 64, "\n") + "-----END " + label +
         "-----\n";
}

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Bytes rsaModulus(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  require(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1, "modulus");
  BignumPtr owner(n);
  Bytes out(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

Bytes ecPoint(EVP_PKEY* key) {
  Bytes out(65);
  size_t n = 0;
  require(EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, out.data(), out.size(), &n) == 1 && n == 65,
          "EC point");
  return out;
}

}  // namespace vt::test

namespace vt::test {
EVP_PKEY* rsaKeyWithExponent(int bits, unsigned exponent) {
  static std::map<std::pair<int, unsigned>, EvpPkeyPtr> keys;
  auto& key = keys[{bits, exponent}];
  if (!key) {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                               EVP_PKEY_CTX_free);
    BignumPtr e(BN_new());
    BN_set_word(e.get(), exponent);
    EVP_PKEY* made = nullptr;
    require(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) == 1 &&
                EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) == 1 &&
                EVP_PKEY_keygen(ctx.get(), &made) == 1,
            "RSA key with exponent");
    key.reset(made);
  }
  return key.get();
}
}  // namespace vt::test

#include <openssl/x509v3.h>

namespace vt::test {
X509Ptr makeLargeUserCertificate(std::size_t commentBytes) {
  X509Ptr cert = makeCertificate("Large Customer", ecP256Key(), "Vartok Test Root", rsaKey(2048), 9);
  const std::string comment(commentBytes, 'c');
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_netscape_comment, comment.c_str());
  require(ext != nullptr, "comment extension");
  X509_add_ext(cert.get(), ext, -1);
  X509_EXTENSION_free(ext);
  require(X509_sign(cert.get(), rsaKey(2048), EVP_sha256()) > 0, "large certificate signature");
  return cert;
}
}  // namespace vt::test
