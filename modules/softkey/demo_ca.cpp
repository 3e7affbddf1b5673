#include "demo_ca.h"

#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "bytes.h"
#include "sign_check.h"

namespace softkey {
namespace {
namespace fs = std::filesystem;

bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

X509Ptr makeCert(X509_NAME* subject, EVP_PKEY* pub, X509* issuer, EVP_PKEY* issuerKey, long days, bool ca) {
  X509Ptr cert(X509_new());
  const Bytes serial = randomBytes(8);
  BignumPtr bn(BN_bin2bn(serial.data(), 8, nullptr));
  X509_set_version(cert.get(), 2);
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
  X509_set_subject_name(cert.get(), subject);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
  X509_set_pubkey(cert.get(), pub);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * days);
  X509* iss = issuer ? issuer : cert.get();
  const bool ok = ca ? addExt(cert.get(), iss, NID_basic_constraints, "critical,CA:TRUE") &&
                           addExt(cert.get(), iss, NID_key_usage, "critical,keyCertSign,cRLSign")
                     : addExt(cert.get(), iss, NID_basic_constraints, "critical,CA:FALSE") &&
                           addExt(cert.get(), iss, NID_key_usage, "critical,digitalSignature,nonRepudiation");
  if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

X509NamePtr name(const char* cn) {
  X509NamePtr n(X509_NAME_new());
  X509_NAME_add_entry_by_txt(n.get(), "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vartok Demo"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(n.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return n;
}

bool save(const fs::path& p, X509* cert, EVP_PKEY* key) {
  BioPtr bio(BIO_new_file(p.string().c_str(), "w"));
  return bio && PEM_write_bio_X509(bio.get(), cert) == 1 &&
         PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

bool load(const fs::path& p, X509Ptr& cert, EvpPkeyPtr& key) {
  BioPtr bio(BIO_new_file(p.string().c_str(), "r"));
  if (!bio) return false;
  cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  return cert && key;
}

X509ReqPtr readRequest(const std::string& text) {
  std::string body = text;
  const auto b = body.find("-----BEGIN CERTIFICATE REQUEST-----");
  if (b != std::string::npos) {
    const auto e = body.find("-----END CERTIFICATE REQUEST-----", b);
    if (e == std::string::npos) return nullptr;
    body = body.substr(b + 35, e - b - 35);
  }
  const auto der = DecodeBase64Strict(body);
  if (!der) return nullptr;
  const unsigned char* p = der->data();
  return X509ReqPtr(d2i_X509_REQ(nullptr, &p, static_cast<long>(der->size())));
}

}  // namespace

bool issueFromDemoCa(const fs::path& folder, const std::string& request, std::string& pkcs7, std::string& error) {
  X509Ptr root, issuing;
  EvpPkeyPtr rootKey, issuingKey;
  if (!load(folder / "root.pem", root, rootKey) || !load(folder / "issuing.pem", issuing, issuingKey)) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    rootKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    issuingKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    X509NamePtr rootName = name("Vartok Demo Root CA"), issuingName = name("Vartok Demo Issuing CA");
    root = rootKey ? makeCert(rootName.get(), rootKey.get(), nullptr, rootKey.get(), 3650, true) : nullptr;
    issuing = root && issuingKey
                  ? makeCert(issuingName.get(), issuingKey.get(), root.get(), rootKey.get(), 1825, true)
                  : nullptr;
    if (!issuing || !save(folder / "root.pem", root.get(), rootKey.get()) ||
        !save(folder / "issuing.pem", issuing.get(), issuingKey.get())) {
      error = "cannot make the demo CA in " + folder.string();
      return false;
    }
  }
  X509ReqPtr req = readRequest(request);
  if (!req || X509_REQ_verify(req.get(), X509_REQ_get0_pubkey(req.get())) != 1) {
    error = "the request cannot be read or its signature does not verify";
    return false;
  }
  X509Ptr user = makeCert(X509_REQ_get_subject_name(req.get()), X509_REQ_get0_pubkey(req.get()), issuing.get(),
                          issuingKey.get(), 365, false);
  if (!user) {
    error = "cannot issue the certificate";
    return false;
  }
  // A degenerate signed-data PKCS#7 (no signers) carrying the chain, the user's certificate first.
  Pkcs7Ptr p7(PKCS7_new());
  if (!p7 || PKCS7_set_type(p7.get(), NID_pkcs7_signed) != 1 ||
      PKCS7_content_new(p7.get(), NID_pkcs7_data) != 1 || PKCS7_add_certificate(p7.get(), user.get()) != 1 ||
      PKCS7_add_certificate(p7.get(), issuing.get()) != 1 || PKCS7_add_certificate(p7.get(), root.get()) != 1) {
    error = "cannot build the PKCS#7";
    return false;
  }
  const Bytes der = derOf(i2d_PKCS7, p7.get());
  if (der.empty()) {
    error = "cannot encode the PKCS#7";
    return false;
  }
  pkcs7 = EncodeBase64Line(der);
  return true;
}

}  // namespace softkey
