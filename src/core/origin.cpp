#include "core/origin.h"

#include <cstdint>

#include "codec/hex.h"
#include "codec/utf8.h"
#include "core/idna.h"
#include "core/public_suffix.h"

namespace vt {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// false as well for any control character, NUL included.
bool decodeText(std::string_view s, std::u32string& out) {
  out.clear();
  char32_t c;
  for (std::size_t i = 0; i < s.size();) {
    if (!nextUtf8(s, i, c) || isControl(c)) return false;
    out.push_back(c);
  }
  return true;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Lower case for ASCII, Latin-1, Greek and Cyrillic capitals. Other scripts'
// capitals stay as they are: such a host matches only a pattern that spells
// it the same way, which never widens the policy.
char32_t lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// The dotted-quad form that browsers serialise: four decimal numbers 0-255
// without leading zeros. Shorter, octal or hexadecimal forms are refused,
// not read as the address a browser would make of them.
bool isCanonicalIpv4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    int value = 0;
    for (char c : part) {
      if (!isDigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// The last label decides: all digits, or "0x...", is an IPv4 address.
bool endsInNumber(std::string_view host) {
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.size() >= 2 && last[0] == '0' && last[1] == 'x') return true;
  for (char c : last)
    if (!isDigit(static_cast<unsigned char>(c))) return false;
  return !last.empty();
}

// An IPv6 address (the text inside the brackets), in the canonical form of
// RFC 5952: lower-case hexadecimal, the longest run of zeros shortened.
std::optional<std::string> canonicalIpv6(std::u32string_view s) {
  uint16_t piece[8] = {};
  int index = 0, compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char32_t { return i < s.size() ? s[i] : 0; };
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    p = 2;
    compress = ++index;
  }
  while (p < s.size()) {
    if (index == 8) return std::nullopt;
    if (s[p] == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && hexDigitValue(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hexDigitValue(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {  // a trailing IPv4 address, as in ::ffff:192.0.2.1
      if (length == 0 || index > 6) return std::nullopt;
      p -= static_cast<std::size_t>(length);
      int numbers = 0;
      while (p < s.size()) {
        if (numbers > 0) {
          if (s[p] != '.' || numbers >= 4) return std::nullopt;
          ++p;
        }
        if (!isDigit(at(p))) return std::nullopt;
        int part = -1;
        while (isDigit(at(p))) {
          if (part == 0) return std::nullopt;  // a leading zero
          part = (part < 0 ? 0 : part * 10) + static_cast<int>(at(p) - '0');
          if (part > 255) return std::nullopt;
          ++p;
        }
        piece[index] = static_cast<uint16_t>(piece[index] * 0x100 + part);
        if (++numbers == 2 || numbers == 4) ++index;
      }
      if (numbers != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      if (++p == s.size()) return std::nullopt;
    } else if (p < s.size()) {
      return std::nullopt;
    }
    piece[index++] = static_cast<uint16_t>(value);
  }
  if (compress != -1) {
    int swaps = index - compress;
    index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(piece[index], piece[compress + swaps - 1]);
      --index;
      --swaps;
    }
  } else if (index != 8) {
    return std::nullopt;
  }
  int runStart = -1, runLength = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && piece[j] == 0) ++j;
    if (j - i > runLength) {
      runStart = i;
      runLength = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == runStart) {
      out += i == 0 ? "::" : ":";
      i += runLength - 1;
      continue;
    }
    std::string digits;
    unsigned v = piece[i];
    do {
      digits.insert(digits.begin(), kHex[v % 16]);
      v /= 16;
    } while (v);
    out += digits;
    if (i != 7) out += ':';
  }
  return out;
}

std::optional<std::string> hostToAscii(std::string_view text) {
  std::u32string points;
  if (text.empty() || !decodeText(text, points)) return std::nullopt;
  if (points.front() == '[') {
    if (points.size() < 3 || points.back() != ']') return std::nullopt;
    auto v6 = canonicalIpv6(std::u32string_view(points).substr(1, points.size() - 2));
    if (!v6) return std::nullopt;
    return "[" + *v6 + "]";
  }
  for (char32_t& c : points)
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) c = '.';  // the ideographic and full-width full stops
  if (points.back() == '.') points.pop_back();
  // As the browsers map it (UTS-46), or not at all.
  std::optional<std::string> mapped = domainToAscii(points);
  if (!mapped) return std::nullopt;
  std::string host = std::move(*mapped);
  for (std::size_t at = 0, dot; at <= host.size(); at = dot + 1) {
    dot = host.find('.', at);
    if (dot == std::string::npos) dot = host.size();
    if (dot - at > 63) return std::nullopt;
  }
  if (endsInNumber(host) && !isCanonicalIpv4(host)) return std::nullopt;
  return host;
}

bool isIpHost(std::string_view host) { return host.front() == '[' || endsInNumber(host); }

// The authority part after "scheme://", with nothing following it.
std::optional<Origin> parseAuthority(std::string scheme, std::string_view authority) {
  // User information hides the real host behind a familiar one; a backslash
  // is read as '/' by browsers. Neither is ever matched.
  if (authority.find_first_of("@\\") != std::string_view::npos) return std::nullopt;
  std::string_view hostText = authority, portText;
  bool hasPort = false;
  std::size_t colon;
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    hostText = authority.substr(0, close + 1);
    colon = close + 1;
    if (colon < authority.size() && authority[colon] != ':') return std::nullopt;
  } else {
    colon = authority.find(':');
    hostText = authority.substr(0, colon);
  }
  if (colon < authority.size()) {
    hasPort = true;
    portText = authority.substr(colon + 1);
  }
  Origin origin;
  origin.scheme = std::move(scheme);
  if (hasPort) {
    if (portText.empty() || portText.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : portText) {
      if (!isDigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    const int defaultPort = origin.scheme == "https" ? 443 : 80;
    origin.port = port == defaultPort ? -1 : port;
  }
  auto host = hostToAscii(hostText);
  if (!host) return std::nullopt;
  origin.host = std::move(*host);
  if (origin.serialized().size() > kMaxOriginLength) return std::nullopt;
  return origin;
}

// "http" or "https" and what follows "//"; false for every other scheme
// (opaque origins) and for texts that are not UTF-8 or hold controls.
bool splitScheme(std::string_view text, std::string& scheme, std::string_view& rest) {
  std::u32string checked;
  if (!decodeText(text, checked)) return false;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  scheme.clear();
  for (char c : text.substr(0, colon)) {
    if (!isAlpha(static_cast<unsigned char>(c))) return false;
    scheme.push_back(static_cast<char>(lower(static_cast<unsigned char>(c))));
  }
  if (scheme != "http" && scheme != "https") return false;
  rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  return true;
}

}  // namespace

std::string Origin::serialized() const {
  std::string s = scheme + "://" + host;
  if (port >= 0) s += ":" + std::to_string(port);
  return s;
}

std::optional<Origin> parseOrigin(std::string_view url) {
  std::string scheme;
  std::string_view rest;
  if (!splitScheme(url, scheme, rest)) return std::nullopt;
  return parseAuthority(std::move(scheme), rest.substr(0, rest.find_first_of("/?#")));
}

std::optional<OriginPattern> parseOriginPattern(std::string_view text) {
  std::string scheme;
  std::string_view rest;
  if (!splitScheme(text, scheme, rest)) return std::nullopt;
  if (rest.find_first_of("/?#") != std::string_view::npos) return std::nullopt;  // not an origin alone
  OriginPattern pattern;
  if (rest.substr(0, 2) == "*.") {
    pattern.anySubdomain = true;
    rest.remove_prefix(2);
  }
  auto origin = parseAuthority(std::move(scheme), rest);
  if (!origin) return std::nullopt;
  // A wildcard over a public suffix (*.com, *.co.uk, *.github.io) would
  // allow every name anyone can register there.
  if (pattern.anySubdomain && (isIpHost(origin->host) || origin->serialized().size() + 2 > kMaxOriginLength ||
                               wildcardReachesRegistrations(origin->host)))
    return std::nullopt;
  if (origin->scheme == "http" && (pattern.anySubdomain || (origin->host != "localhost" &&
                                                            origin->host != "127.0.0.1" && origin->host != "[::1]")))
    return std::nullopt;  // plain http only where no network lies between page and control
  pattern.origin = std::move(*origin);
  return pattern;
}

bool patternMatches(const OriginPattern& pattern, const Origin& origin) {
  const Origin& p = pattern.origin;
  if (p.scheme != origin.scheme || p.port != origin.port) return false;
  if (!pattern.anySubdomain) return p.host == origin.host;
  const std::string& h = origin.host;
  return h.size() > p.host.size() + 1 && h.compare(h.size() - p.host.size(), p.host.size(), p.host) == 0 &&
         h[h.size() - p.host.size() - 1] == '.';
}

}  // namespace vt
