// Base64 of certificates and PKCS#7 data through OpenSSL's encoder and
// decoder, and the 64-character line wrapping the decoder is fed with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The text (up to its first NUL) in lines of 64 characters, each line, the
// last included, ended by one LF: L + ceil(L / 64) bytes; nothing for "".
std::string WrapBase64Lines(std::string_view text);

// Standard base64 in lines of 64 characters (48 bytes), each ended by LF.
// Empty when the encoder cannot run (no memory, input beyond an int).
std::string EncodeBase64(const uint8_t* bytes, std::size_t count);

// Decodes bare base64, with or without line breaks. A malformed text gives a
// short or empty result; the DER parser after it rejects that.
std::vector<uint8_t> DecodeBase64Text(std::string_view text);

}  // namespace vt
