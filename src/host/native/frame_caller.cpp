#include "host/native/frame_caller.h"

#include "core/origin_policy.h"

namespace vt::native {

bool isSerialisedOrigin(const std::string& text) {
  const std::optional<std::string> origin = originOf(text);
  return origin && *origin == text;
}

FrameCaller::FrameCaller(const Request& request) {
  if (!request.origin || !request.topOrigin || !isSerialisedOrigin(*request.origin) ||
      !isSerialisedOrigin(*request.topOrigin)) {
    context_ = CallerContext::unreadablePage(MissingPolicy::Ask);
    return;
  }
  context_ = CallerContext::page({*request.origin, *request.topOrigin}, MissingPolicy::Ask);
}

}  // namespace vt::native
