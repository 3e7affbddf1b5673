// The page behind one request, as core judges it: the frame's own origin and
// the top-level page's, as the extension wrote them from what the browser
// reported (sender.origin, the tab's address). Only the extension writes
// these fields, and it writes serialised origins: any other text (a path, a
// query, a fragment, another spelling) means the page cannot be established,
// and is refused rather than cut down to an origin.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/caller.h"
#include "host/native/request.h"

namespace vt::native {

class FrameCaller final : public Caller {
 public:
  explicit FrameCaller(const Request& request);

  // A page at both origins, the frame's first, which the policy must allow
  // (no policy: the person is asked); a page that cannot be read when either origin is
  // missing or not exactly a serialised origin.
  CallerContext context() override { return context_; }
  const CallerContext& pageContext() const { return context_; }

 private:
  CallerContext context_;
};

// Whether `text` is exactly the serialised form of a web origin:
// "scheme://host[:port]", lower case, ASCII host, no default port, nothing
// after it.
bool isSerialisedOrigin(const std::string& text);

}  // namespace vt::native
