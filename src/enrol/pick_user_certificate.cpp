#include <climits>
#include <cstring>

#include "codec/der.h"
#include "codec/openssl_owners.h"
#include "enrol/pkcs7_certificate.h"

namespace vt {

namespace {
bool selfIssued(const X509* cert) {
  const unsigned char *issuer = nullptr, *subject = nullptr;
  size_t issuerLength = 0, subjectLength = 0;
  if (!X509_NAME_get0_der(X509_get_issuer_name(cert), &issuer, &issuerLength) ||
      !X509_NAME_get0_der(X509_get_subject_name(cert), &subject, &subjectLength))
    return true;  // a name that cannot be encoded is no user certificate
  return issuerLength == subjectLength && std::memcmp(issuer, subject, issuerLength) == 0;
}

STACK_OF(X509) * certificateList(const PKCS7* p7) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signed: return p7->d.sign ? p7->d.sign->cert : nullptr;
    case NID_pkcs7_signedAndEnveloped: return p7->d.signed_and_enveloped ? p7->d.signed_and_enveloped->cert : nullptr;
    default: return nullptr;
  }
}

StatusCode encode(X509* cert, std::vector<uint8_t>& out) {
  return derInto(i2d_X509, cert, out) ? status::kOk : status::kBadParameter;
}
}  // namespace

StatusCode PickUserCertificate(const uint8_t* der, std::size_t length, std::vector<uint8_t>& certificate) {
  certificate.clear();
  // d2i takes a long, which is 32 bits on Windows.
  if (!der || length == 0 || length > static_cast<std::size_t>(LONG_MAX)) return status::kBadParameter;
  const unsigned char* p = der;
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(length)));
  if (p7) {
    STACK_OF(X509)* list = certificateList(p7.get());
    // One walk serves the size and the copy, so both are of the same
    // certificate: the first whose issuer differs from its subject.
    for (int i = 0; list && i < sk_X509_num(list); ++i) {
      X509* cert = sk_X509_value(list, i);
      if (cert && !selfIssued(cert)) return encode(cert, certificate);
    }
    return status::kBadParameter;
  }
  p = der;
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(length)));
  if (!cert) return status::kBadParameter;
  // A bare certificate is taken as it came, whoever issued it.
  certificate.assign(der, der + length);
  return status::kOk;
}

}  // namespace vt
