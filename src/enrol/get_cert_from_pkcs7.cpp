/*
 * Decodes base64 text to DER, picks one certificate and encodes it as base64 again; failed picking
 * or encoding gives kBadParameter and an empty certificateText.
 */
#include "codec/base64.h"
#include "enrol/pkcs7_certificate.h"

namespace vt {

StatusCode GetCertFromPKCS7(std::string_view text, std::string& certificateText) {
  certificateText.clear();
  const std::vector<uint8_t> der = DecodeBase64Text(text);
  std::vector<uint8_t> certificate;
  if (PickUserCertificate(der.data(), der.size(), certificate) != status::kOk) return status::kBadParameter;
  certificateText = EncodeBase64(certificate.data(), certificate.size());
  return certificateText.empty() ? status::kBadParameter : status::kOk;
}

}  // namespace vt
