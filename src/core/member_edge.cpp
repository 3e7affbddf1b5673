#include "core/member_edge.h"

#include "core/origin_policy.h"
#include "core/utf8_text.h"

namespace vt {

StatusCode Control::admitCaller() const {
  if (!caller_) return status::kOk;
  std::u16string url;
  const Caller::Kind kind = caller_->page(url);
  if (kind == Caller::Kind::Local) return status::kOk;
  std::string utf8;
  // An address that is not text names no origin: the policy refuses it.
  if (kind == Caller::Kind::PageUnknown || !utf16ToUtf8(url, utf8)) utf8.clear();
  return checkOrigin(env_, utf8, MissingPolicy::AllowAll);
}

void putBstr(Bstr* out, std::u16string_view text) {
  Bstr b = allocBstr(text);
  if (!b) throw std::bad_alloc();
  *out = b;
}

}  // namespace vt
