// Linux: an anonymous mapping whose last page is PROT_NONE.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/child/guarded_buffer.h"

namespace vt::modcheck::guards {

std::size_t pageSize() noexcept { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// `pages` counts the guard page too, so it must be at least 1.
void* mapWithGuard(std::size_t pages) noexcept {
  const std::size_t page = pageSize();
  void* p = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not null, while the GuardedBuffer constructor tests for
  // null.
  if (p == MAP_FAILED) return nullptr;
  // Without its guard the mapping would let overruns pass unnoticed, so it is given back.
  if (mprotect(static_cast<char*>(p) + (pages - 1) * page, page, PROT_NONE) != 0) {
    munmap(p, pages * page);
    return nullptr;
  }
  return p;
}

void unmap(void* base, std::size_t mapped) noexcept { munmap(base, mapped); }

}  // namespace vt::modcheck::guards
