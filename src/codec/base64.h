// Base64 through OpenSSL's EVP codec, in the forms the control and the
// software key read and write, and the request decoder's own rules for
// systems without CryptStringToBinaryW.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
inline std::string EncodeBase64(const std::vector<uint8_t>& b) { return EncodeBase64(b.data(), b.size()); }

// Standard base64 on one line, no line breaks.
std::string EncodeBase64Line(const uint8_t* bytes, std::size_t count);
inline std::string EncodeBase64Line(const std::vector<uint8_t>& b) { return EncodeBase64Line(b.data(), b.size()); }

// Decodes bare base64, with or without line breaks. A malformed text gives a
// short or empty result; the DER parser after it rejects that.
std::vector<uint8_t> DecodeBase64Text(std::string_view text);

// Base64 with any CR, LF, blanks or tabs between the characters; nullopt for
// anything else, for nothing at all, or for a wrong length or padding.
std::optional<std::vector<uint8_t>> DecodeBase64Strict(std::string_view text);

// The request decoder's own rules: decodes 4-character groups, skipping a
// CR or LF between groups, until the end of the text or the first invalid
// character (a group running past the end counts as invalid). Returns the
// bytes written, never more than out.size(): floor(3n / 4) bytes always
// suffice for an n-character text.
std::size_t DecodeBase64Simple(std::string_view text, std::span<uint8_t> out);

}  // namespace vt
