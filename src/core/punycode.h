// RFC 3492 Punycode: a host label of Unicode code points to its ASCII form
// (without the "xn--" prefix), and back. Ours rather than a library's
// so that the same text matches on Linux and Windows: IdnToAscii and
// libidn2 map and normalise differently, and Wine's IdnToAscii is partial.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// nullopt when the label holds a code point above U+10FFFF or the output
// would overflow the algorithm's counters (never for a label a host can hold).
std::optional<std::string> punycodeEncode(std::u32string_view label);

// nullopt for text that is no Punycode: a character outside the basic set,
// a truncated number, an overflow, or a code point that is no character.
std::optional<std::u32string> punycodeDecode(std::string_view text);

}  // namespace vt
