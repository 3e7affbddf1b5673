// A certificate authority for the tests, made in memory with OpenSSL: it
// issues a certificate for a PKCS#10 request and hands texts out in the
// forms the software key receives.
#pragma once
#include <string>

#include "bytes.h"

namespace softkey::test {

class TestCa {
 public:
  TestCa();  // an EC P-256 root named "CN=Vartok Test Root"
  // A certificate for the request text (PEM or bare base64); null when the request cannot be read.
  X509Ptr issue(const std::string& requestText, long serial = 1);
  X509* root() const { return root_.get(); }

 private:
  EvpPkeyPtr key_;
  X509Ptr root_;
};

Bytes certificateDer(X509* cert);
// Base64 DER in LF-ended 64-character lines, as the control hands it on.
std::string certificateText(X509* cert);
X509ReqPtr readRequest(const std::string& text);

// The control's public-key info for the requests (independent of the module's own builder).
Bytes keyInfoFor(const std::vector<std::string>& requests);

// Verifies one record ([2-byte length][signature]) of the module over `message`.
bool verifyRecord(EVP_PKEY* key, const Bytes& message, const uint8_t* record, std::size_t n);

}  // namespace softkey::test
