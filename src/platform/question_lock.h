// One consent question per site for the whole session, not only per
// process: Internet Explorer runs tabs in processes of their own, and two of
// them must not ask about one site at once. Held for its scope.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace vt {

class QuestionLock {
 public:
  virtual ~QuestionLock() = default;
};

// The lock for `origin`, or null when another process holds it (`busy`) or
// it cannot be had at all: the caller refuses rather than waits. Windows: a
// named mutex of the session; Linux: a byte of a lock file in the person's
// runtime or configuration folder, locked with fcntl.
std::unique_ptr<QuestionLock> lockQuestion(const std::string& origin, bool& busy);

// The 32-bit FNV-1a hash that names a site's lock: two sites that share one
// are merely asked one at a time.
inline uint32_t questionLockHash(const std::string& origin) {
  uint32_t h = 2166136261u;
  for (unsigned char c : origin) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace vt
