// The PKCS#7 user-certificate picker (what a certificate authority answers,
// handed over by the page in WritePKCS7 and GetCertFromPKCS7). What must
// hold: what is picked is a certificate, not self-issued when it came from a
// PKCS#7's list; the text route (base64 in lines, or on one line) picks the
// same certificate and gives it as base64 lines that decode back to it.
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "codec/base64.h"
#include "codec/openssl_owners.h"
#include "enrol/pkcs7_certificate.h"
#include "fuzz_support.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> picked;
  const StatusCode code = PickUserCertificate(data, size, picked);
  fuzz::check(code == status::kOk || code == status::kBadParameter, "0 or -10003");
  if (code == status::kOk) {
    const unsigned char* p = picked.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(picked.size())));
    fuzz::check(cert != nullptr, "what is picked is a certificate");
    const unsigned char* q = data;
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &q, static_cast<long>(size)));
    if (p7) {
      const unsigned char *issuer = nullptr, *subject = nullptr;
      size_t il = 0, sl = 0;
      fuzz::check(X509_NAME_get0_der(X509_get_issuer_name(cert.get()), &issuer, &il) &&
                      X509_NAME_get0_der(X509_get_subject_name(cert.get()), &subject, &sl) &&
                      !(il == sl && std::memcmp(issuer, subject, il) == 0),
                  "a PKCS#7's pick is not self-issued");
    }
  } else {
    fuzz::check(picked.empty(), "a failure picks nothing");
  }
  const std::string lines = EncodeBase64(data, size);
  std::string oneLine;
  for (char c : lines)
    if (c != '\n') oneLine += c;
  for (const std::string* text : {&lines, static_cast<const std::string*>(&oneLine)}) {
    std::string certificateText;
    const StatusCode viaText = GetCertFromPKCS7(*text, certificateText);
    fuzz::check(viaText == code, "the text route answers as the bytes do");
    if (viaText != status::kOk) continue;
    for (std::size_t at = 0; at < certificateText.size(); at += 65) {
      const std::size_t end = certificateText.find('\n', at);
      fuzz::check(end != std::string::npos && (end - at == 64 || end + 1 == certificateText.size()),
                  "lines of 64 characters, each ended by LF");
    }
    fuzz::check(DecodeBase64Text(certificateText) == picked, "the text decodes to the certificate picked");
  }
  return 0;
}
