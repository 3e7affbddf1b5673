// International host names as the browsers read them: UTS-46 processing,
// nontransitional (WHATWG URL's "domain to ASCII"), from tables built from
// Debian's python3-idna and unicode-data at build time
// (cmake/idna_tables.py), the same on every system.
//
// Where a browser's result depends on rules we do not carry out in full, the
// name is refused rather than mapped differently: a name that cannot be
// mapped exactly is never a looser match. So a name is refused that is not
// NFC after mapping (the quick check), holds a right-to-left character
// (the bidi rule), ZERO WIDTH JOINER or NON-JOINER (the joiner rules), a
// character disallowed by Unicode 14, an "xn--" label that is not the exact
// Punycode of a valid non-ASCII label, or ASCII outside letters, digits, '-'
// and '_'.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The ASCII form of a host name given as code points (lower case, "xn--"
// labels, dot-separated, no trailing dot); nullopt when it cannot be
// mapped exactly or has an empty label.
std::optional<std::string> domainToAscii(std::u32string_view host);

}  // namespace vt
