// The origin policy as the registry holds it, read afresh at every call.
#include "core/origin_policy.h"

#include <vector>

#include "core/origin.h"
#include "codec/utf8.h"
#include "core/diagnostic_log.h"
#include "platform/registry.h"

namespace vt {

namespace {
constexpr std::u16string_view kPolicyKey = kOriginPolicyKey;
constexpr std::u16string_view kPolicyValue = u"AllowedOrigins";
constexpr const char* kLogTag = "vartok: _checkOrigin";

struct Policy {
  bool present = false;
  RegStatus readStatus = kRegOk;  // not kRegOk: present but unreadable, allows nothing
  std::vector<std::u16string> entries;
};

// Machine-wide only: a per-user setting is no policy. The value's presence
// makes the policy; a value that cannot be read (wrong type, too long,
// access refused) is a policy that allows nothing, not a missing one.
Policy readPolicy(Registry& registry) {
  Policy policy;
  const RegStatus s = readMultiString(registry, Hive::LocalMachine, kPolicyKey, kPolicyValue, policy.entries, 64u * 1024);
  if (s == kRegNotFound) return policy;
  policy.present = true;
  policy.readStatus = s;
  return policy;
}

// Page texts and policy entries go into the log: printable ASCII as it is,
// every other byte as \xNN (no line breaks or controls from outside), at
// most kMaxOriginLength bytes of it.
std::string loggable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMaxOriginLength; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  if (text.size() > kMaxOriginLength) out += "...";
  return out;
}

// What the log calls a caller: its origin, or for a text that has none the
// text before any query or fragment (which may carry a page's secrets).
std::string shownCaller(std::string_view url, const std::optional<Origin>& origin) {
  if (origin) return origin->serialized();
  if (url.empty()) return "(no page address)";
  return loggable(url.substr(0, url.find_first_of("?#")));
}
}  // namespace

std::optional<std::string> originOf(std::string_view urlOrOrigin) {
  auto origin = parseOrigin(urlOrOrigin);
  if (!origin) return std::nullopt;
  return origin->serialized();
}

StatusCode checkOrigin(const Env& env, std::string_view url, MissingPolicy whenMissing) {
  return checkOrigins(env, {std::string(url)}, whenMissing);
}

StatusCode checkOrigins(const Env& env, const std::vector<std::string>& urls, MissingPolicy whenMissing) {
  const Policy policy = readPolicy(env.registry);
  if (!policy.present && whenMissing == MissingPolicy::AllowAll) return status::kOk;
  std::vector<std::optional<Origin>> origins;
  for (const std::string& url : urls) origins.push_back(parseOrigin(url));
  // The caller as the log names it: its first address that is refused.
  auto shownAt = [&](std::size_t i) { return i < urls.size() ? shownCaller(urls[i], origins[i]) : shownCaller("", {}); };
  const std::string shown = shownAt(0);
  if (!policy.present) {
    env.log.write(kLogTag, "page not allowed (no origin policy): origin = %s", shown.c_str());
    return status::kPageNotAllowed;
  }
  if (policy.readStatus != kRegOk) {
    env.log.write(kLogTag, "page not allowed (origin policy unreadable, error %ld): origin = %s",
                  static_cast<long>(policy.readStatus), shown.c_str());
    return status::kPageNotAllowed;
  }
  std::vector<bool> allowed(urls.size(), false);
  for (const std::u16string& entry : policy.entries) {
    std::string text;
    const bool utf8 = utf16ToUtf8(entry, text);
    const std::optional<OriginPattern> pattern = utf8 ? parseOriginPattern(text) : std::nullopt;
    if (!pattern) {
      // Every bad entry is named at every call: the log shows what the
      // administrator has to fix, and the entry allows nothing meanwhile.
      env.log.write(kLogTag, "bad origin policy entry ignored: %s", utf8 ? loggable(text).c_str() : "(not UTF-16)");
      continue;
    }
    for (std::size_t i = 0; i < urls.size(); ++i)
      if (origins[i] && patternMatches(*pattern, *origins[i])) allowed[i] = true;
  }
  std::size_t refused = 0;
  while (refused < urls.size() && allowed[refused]) ++refused;
  if (!urls.empty() && refused == urls.size()) return status::kOk;
  env.log.write(kLogTag, "page not allowed: origin = %s", shownAt(refused).c_str());
  return status::kPageNotAllowed;
}

bool originPolicyConfigured(const Env& env) { return readPolicy(env.registry).present; }

OriginPolicyView describeOriginPolicy(const Env& env) {
  const Policy policy = readPolicy(env.registry);
  OriginPolicyView view;
  view.present = policy.present;
  view.readStatus = policy.readStatus;
  for (const std::u16string& entry : policy.entries) {
    OriginPolicyView::Entry e;
    const bool utf8 = utf16ToUtf8(entry, e.text);
    if (!utf8) e.text.clear();
    e.used = utf8 && parseOriginPattern(e.text).has_value();
    view.entries.push_back(std::move(e));
  }
  return view;
}

}  // namespace vt
