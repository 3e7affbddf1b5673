// Keys, requests, certificates and PKCS#7 made with OpenSSL for the tests,
// so that every fixture shows where it came from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codec/openssl_owners.h"

namespace vt::test {

using Bytes = std::vector<uint8_t>;

// Keys made once per test program (RSA-4096 is slow to make).
EVP_PKEY* rsaKey(int bits);
EVP_PKEY* ecP256Key();

// A PKCS#10 request of `key`, signed with it, as DER.
Bytes requestDer(EVP_PKEY* key, const char* commonName = "request");

// A certificate of `subjectKey` for `subject`, issued and signed by `issuer`
// with `issuerKey` (a self-signed root: subject == issuer, same key).
X509Ptr makeCertificate(const char* subject, EVP_PKEY* subjectKey, const char* issuer, EVP_PKEY* issuerKey,
                        long serial);

// A root certificate and a user certificate it issued (RSA-2048 keys).
struct Chain {
  X509Ptr root;
  X509Ptr user;
};
Chain makeChain(const char* userName = "Customer One");

Bytes certificateDer(X509* cert);

// PKCS#7 with these certificates in this order, as DER: signed data
// (NID_pkcs7_signed) or signed-and-enveloped (NID_pkcs7_signedAndEnveloped).
Bytes pkcs7Der(int nid, const std::vector<X509*>& certs);
// Enveloped data (NID_pkcs7_enveloped) for `recipient`.
Bytes envelopedDer(X509* recipient);

// Base64 on one line, no line breaks.
std::string base64Line(const Bytes& der);
// Base64 in lines of `lineLength` characters ended by `eol`.
std::string base64Wrapped(const Bytes& der, std::size_t lineLength, const std::string& eol);
// PEM with the given label, 64-character lines, LF line ends.
std::string pem(const char* label, const Bytes& der);

std::u16string widen(const std::string& ascii);
std::string hex(const Bytes& bytes);

// The RSA modulus of a key, big-endian, minimal length.
Bytes rsaModulus(EVP_PKEY* key);
// The 65-byte uncompressed point of an EC key.
Bytes ecPoint(EVP_PKEY* key);

}  // namespace vt::test

namespace vt::test {
// An RSA key with another public exponent than 65537.
EVP_PKEY* rsaKeyWithExponent(int bits, unsigned exponent);
}  // namespace vt::test

namespace vt::test {
// A user certificate (issued by the chain's root) carrying a comment
// extension of `commentBytes` characters, to make it as large as needed.
X509Ptr makeLargeUserCertificate(std::size_t commentBytes);
}  // namespace vt::test
