#include "core/member_edge.h"

#include <vector>

#include "core/caller.h"
#include "core/origin_policy.h"
#include "codec/utf8.h"

namespace vt {

Admission admitCaller(const Env& env) {
  if (!env.caller) return {};
  std::vector<std::u16string> urls;
  const Caller::Kind kind = env.caller->page(urls);
  if (kind == Caller::Kind::Local) return {};
  std::vector<std::string> texts;
  if (kind == Caller::Kind::Page) {
    for (const std::u16string& url : urls) {
      // An address that is not text names no origin: the policy refuses it.
      std::string utf8;
      if (!utf16ToUtf8(url, utf8)) utf8.clear();
      texts.push_back(std::move(utf8));
    }
  }
  // A machine policy always wins; only without one is the person asked.
  if (originPolicyConfigured(env)) return {checkOrigins(env, texts, MissingPolicy::DenyAll), {}};
  return decideConsent(env, env.consent, env.once, texts, nullptr);
}

void putBstr(Bstr* out, std::u16string_view text) {
  Bstr b = allocBstr(text);
  if (!b) throw std::bad_alloc();
  *out = b;
}

}  // namespace vt
