// The library work any implementation of a member must do besides the
// module call, straight on OpenSSL, for the floors of the members that do
// it: the authority's PKCS#7 answer parsed and its certificates written as
// text (WritePKCS7), the requests parsed for their public keys
// (GetPubKeySignValue).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vt::bench {

// One to three PKCS#7 texts joined by "||": each decoded and parsed, its
// certificates written as base64 DER, joined by "||". False on a text
// OpenSSL cannot read.
bool certificatesOf(std::string_view pkcs7Texts, std::string& joined);
// One to three requests (base64 or PEM) joined by "||": each decoded and
// parsed, its public key's bits appended.
bool publicKeysOf(std::string_view requests, std::vector<unsigned char>& keys);

}  // namespace vt::bench
