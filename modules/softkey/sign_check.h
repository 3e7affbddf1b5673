// Checks a signature value as the control hands it to a page: the requests'
// public keys are laid out as the control's public-key info, and each
// signature record is verified with the matching request's public key over
// random (4 bytes, big-endian) | info. Used by softkey-admin and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes.h"

namespace softkey {

// The control's public-key info for PKCS#10 texts (PEM or bare base64)
// joined by "||"; false when a request cannot be read.
bool keyInfoFromRequests(std::string_view requests, Bytes& info, std::string& error);

// `signHex` is the control's text: upper- or lower-case hexadecimal of the
// module's records, or (several EC records) their hexadecimal texts joined
// by "||". True when every record verifies; otherwise `error` says why.
bool checkSignValue(std::string_view requests, uint32_t random, std::string_view signHex, std::string& error);

}  // namespace softkey
