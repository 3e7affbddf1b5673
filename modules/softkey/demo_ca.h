// The demo's certificate authority, for softkey-admin: a root and an issuing
// CA (EC P-256) kept as PEM files in a folder of the demo's own, made on
// first use. Never for real certificates.
#pragma once
#include <filesystem>
#include <string>

namespace softkey {

// Issues a certificate for the PKCS#10 text (PEM or bare base64) and gives
// the bare base64 (one line) of a PKCS#7 holding it, the issuing CA and the
// root. False with `error` set on failure.
bool issueFromDemoCa(const std::filesystem::path& folder, const std::string& request, std::string& pkcs7,
                     std::string& error);

}  // namespace softkey
