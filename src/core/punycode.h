// RFC 3492 Punycode, encoding only: a host label of Unicode code points to
// its ASCII form (without the "xn--" prefix). Ours rather than a library's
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

}  // namespace vt
