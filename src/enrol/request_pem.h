// The control's own handling of PKCS#10 request text, for systems without
// CryptStringToBinaryW: PEM stripping and a small base64 decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt {

// Keeps what lies between "-----BEGIN CERTIFICATE REQUEST-----" and the
// first "-----END CERTIFICATE REQUEST-----" when both are there in that
// order; otherwise leaves the text as it is. Line breaks next to the header
// stay (the decoder skips them).
void StripRequestPem(std::string& text);

// Decodes 4-character groups, skipping a CR or LF between groups, until the
// end of the text or the first invalid character (a group running past the
// end counts as invalid). Returns the bytes written, never more than
// out.size(): floor(3n / 4) bytes always suffice for an n-character text.
std::size_t DecodeBase64Simple(std::string_view text, std::span<uint8_t> out);

}  // namespace vt
