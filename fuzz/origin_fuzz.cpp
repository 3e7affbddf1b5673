// The origin parser and the origin policy's pattern parser (a page's
// address from the browser, and the administrator's policy entries). What
// must hold: an origin is http or https, lower case, at most 255 characters,
// and parses back to itself; originOf agrees with it; a pattern matches its
// own origin (a wildcard only the subdomains); a match of an exact pattern
// is that very origin; Punycode that decodes holds only characters and
// encodes again. The input: an address, a NUL, a policy entry.
#include <cstdint>
#include <string>

#include "core/origin.h"
#include "core/origin_policy.h"
#include "core/punycode.h"
#include "fuzz_support.h"

using namespace vt;

namespace {
bool same(const Origin& a, const Origin& b) { return a.scheme == b.scheme && a.host == b.host && a.port == b.port; }

void originHolds(const Origin& o) {
  const std::string text = o.serialized();
  fuzz::check(o.scheme == "http" || o.scheme == "https", "http or https only");
  fuzz::check(text.size() <= kMaxOriginLength, "at most 255 characters");
  for (char c : o.host) fuzz::check(c > 0x20 && c < 0x7F && !(c >= 'A' && c <= 'Z'), "an ASCII, lower-case host");
  const auto again = parseOrigin(text);
  fuzz::check(again && same(*again, o) && again->serialized() == text, "an origin parses back to itself");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string url = input.substr(0, nul);
  const std::string entry = nul == std::string::npos ? input : input.substr(nul + 1);

  const auto origin = parseOrigin(url);
  const auto viaText = originOf(url);
  fuzz::check(origin.has_value() == viaText.has_value(), "originOf answers as the parser does");
  if (origin) {
    originHolds(*origin);
    fuzz::check(*viaText == origin->serialized(), "originOf is the serialised origin");
  }

  if (const auto decoded = punycodeDecode(entry)) {
    for (char32_t c : *decoded) fuzz::check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "decoded characters only");
    fuzz::check(punycodeEncode(*decoded).has_value(), "what decodes encodes again");
  }

  const auto pattern = parseOriginPattern(entry);
  if (!pattern) return 0;
  originHolds(pattern->origin);
  fuzz::check(patternMatches(*pattern, pattern->origin) == !pattern->anySubdomain,
              "a pattern matches its own origin, a wildcard only the subdomains");
  if (pattern->anySubdomain) {
    Origin below = pattern->origin;
    below.host = "a." + below.host;
    if (const auto sub = parseOrigin(below.serialized()))
      fuzz::check(patternMatches(*pattern, *sub), "a wildcard matches a subdomain");
  }
  if (origin && patternMatches(*pattern, *origin) && !pattern->anySubdomain)
    fuzz::check(same(*origin, pattern->origin), "an exact pattern matches only its origin");
  return 0;
}
