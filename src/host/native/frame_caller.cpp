#include "host/native/frame_caller.h"

#include "codec/utf8.h"
#include "core/origin_policy.h"

namespace vt::native {

bool isSerialisedOrigin(const std::string& text) {
  const std::optional<std::string> origin = originOf(text);
  return origin && *origin == text;
}

FrameCaller::FrameCaller(const Request& request) {
  if (!request.origin || !request.topOrigin) return;
  if (!isSerialisedOrigin(*request.origin) || !isSerialisedOrigin(*request.topOrigin)) return;
  origins_ = {*request.origin, *request.topOrigin};
}

Caller::Kind FrameCaller::page(std::vector<std::u16string>& urls) {
  urls.clear();
  for (const std::string& origin : origins_) {
    std::optional<std::u16string> wide = utf8ToUtf16(origin);
    if (!wide) return Kind::PageUnknown;
    urls.push_back(std::move(*wide));
  }
  return urls.empty() ? Kind::PageUnknown : Kind::Page;
}

}  // namespace vt::native
