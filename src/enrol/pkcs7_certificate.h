// The user's certificate out of what a certificate authority answers: a
// PKCS#7 (signed, or signed and enveloped) or a bare certificate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace vt {

// From DER bytes: the first certificate of a PKCS#7's list whose issuer name
// differs from its subject name (as DER), or the bytes themselves when they
// are a certificate. -10003 for anything else, or when every listed
// certificate is self-issued.
StatusCode PickUserCertificate(const uint8_t* der, std::size_t length, std::vector<uint8_t>& certificate);

// From one base64 PKCS#7 text: the user certificate re-encoded as base64 in
// LF-terminated lines of 64 characters. 0 or -10003.
StatusCode GetCertFromPKCS7(std::string_view text, std::string& certificateText);

}  // namespace vt
