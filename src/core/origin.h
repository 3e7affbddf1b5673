// Web origins and the patterns of the origin policy, parsed strictly: what
// cannot be read with certainty matches nothing. Pure text work, no OS.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// A tuple origin: scheme "http" or "https", the host in its ASCII form
// (lower case, punycode labels, no trailing dot, IPv6 in brackets and
// canonical form), and the port, -1 for the scheme's default.
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;

  std::string serialized() const;  // "scheme://host[:port]"
};

// Longer serialised origins match nothing.
constexpr std::size_t kMaxOriginLength = 255;

// The origin of a URL or origin text (UTF-8). nullopt for opaque origins
// (any scheme but http and https: file:, about:, data:, javascript:, blob:),
// user information, control characters, invalid UTF-8, malformed hosts or
// ports, and origins longer than kMaxOriginLength.
std::optional<Origin> parseOrigin(std::string_view url);

// One policy entry: exactly an origin, "https://host[:port]", or
// "https://*.host[:port]" for the subdomains of host (not host itself, and
// never of a public suffix: "*.com", "*.co.uk" are bad entries);
// "http://" only for localhost, 127.0.0.1 and [::1]. A path (even "/"), a
// query, a fragment, other schemes, wildcards elsewhere: nullopt.
struct OriginPattern {
  Origin origin;              // for a wildcard, the host below the "*."
  bool anySubdomain = false;
};
std::optional<OriginPattern> parseOriginPattern(std::string_view text);

bool patternMatches(const OriginPattern& pattern, const Origin& origin);

}  // namespace vt
