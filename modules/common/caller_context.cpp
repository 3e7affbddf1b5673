#include "caller_context.h"

#include <cstddef>
#include <cstring>

namespace vtmod {
namespace {

thread_local Caller tCaller;

// A text field of the context, when the context is long enough to hold it.
bool field(const VtCallerContext* c, std::size_t offset, const char* const& value) {
  return c->size >= offset + sizeof(value);
}

bool copyText(const char* p, std::string& out) {
  const std::size_t n = strnlen(p, kMaxContextText + 1);
  if (n > kMaxContextText) return false;
  out.assign(p, n);
  return true;
}

}  // namespace

int setCallerContext(const VtCallerContext* c) noexcept {
  try {
    Caller next;
    if (c) {
      const Caller unknown{std::string(), std::string(), nullptr};
      if (!field(c, offsetof(VtCallerContext, origin), c->origin)) {
        tCaller = unknown;
        return 0;
      }
      if (c->origin) {
        std::string origin;
        if (!copyText(c->origin, origin)) {
          tCaller = unknown;
          return 0;
        }
        next.origin = std::move(origin);
      }
      if (field(c, offsetof(VtCallerContext, keyTypeName), c->keyTypeName) && c->keyTypeName &&
          !copyText(c->keyTypeName, next.keyTypeName))
        next.keyTypeName.clear();
      if (c->size >= offsetof(VtCallerContext, ownerWindow) + sizeof(c->ownerWindow)) next.ownerWindow = c->ownerWindow;
    }
    tCaller = std::move(next);
  } catch (...) {
    // No memory for the texts: whoever it was is not taken for local code.
    tCaller.origin.emplace();
    tCaller.keyTypeName.clear();
    tCaller.ownerWindow = nullptr;
  }
  return 0;
}

const Caller& currentCaller() noexcept { return tCaller; }

}  // namespace vtmod
