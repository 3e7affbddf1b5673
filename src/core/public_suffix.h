// The Public Suffix List: names under which anyone may register a name of
// their own (com, co.uk, github.io). Its data is built in from the list's
// file at build time (cmake/public_suffix_table.py), the same in every
// binary, so that Linux and Windows judge a policy alike.
#pragma once
#include <string_view>

namespace vt {

// Whether `host` (ASCII form: lower case, "xn--" labels, no trailing dot) is
// itself a public suffix, by the list's rules: wildcards, exceptions, and
// the implicit "*" that makes any single unknown label one too.
bool isPublicSuffix(std::string_view host);

// Whether "*.host" reaches names anyone may register: host is a public
// suffix, or names directly under it are (a wildcard rule "*.host").
bool wildcardReachesRegistrations(std::string_view host);

}  // namespace vt
