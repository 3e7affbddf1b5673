// PEM texts: the base64 between a label's BEGIN and END lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The request decoder's rule: keeps what lies between "-----BEGIN
// CERTIFICATE REQUEST-----" and the first "-----END CERTIFICATE
// REQUEST-----" when both are there in that order; otherwise leaves the
// text as it is. Line breaks next to the header stay (the decoder skips them).
void StripRequestPem(std::string& text);

// The DER of a text that is bare base64, or PEM with the label given (e.g.
// "CERTIFICATE"): the lines around the base64 are dropped. Strict base64
// (DecodeBase64Strict); nullopt for a BEGIN line without its END line.
std::optional<std::vector<uint8_t>> DecodePemOrBase64(std::string_view text, std::string_view label);

}  // namespace vt
