// Windows: committed pages of which the last is PAGE_NOACCESS.
#include <windows.h>

#include "platform/child/guarded_buffer.h"

namespace vt::modcheck::guards {

std::size_t pageSize() noexcept {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

void* mapWithGuard(std::size_t pages) noexcept {
  const std::size_t page = pageSize();
  void* p = VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return nullptr;
  // VirtualProtect fails without a place for the old protection, though the value is not used
  // here.
  DWORD old = 0;
  if (!VirtualProtect(static_cast<char*>(p) + (pages - 1) * page, page, PAGE_NOACCESS, &old)) {
    VirtualFree(p, 0, MEM_RELEASE);
    return nullptr;
  }
  return p;
}

// MEM_RELEASE frees the whole reservation and requires a size of 0, so the mapped size is ignored;
// base must be the address VirtualAlloc returned.
void unmap(void* base, std::size_t) noexcept { VirtualFree(base, 0, MEM_RELEASE); }

}  // namespace vt::modcheck::guards
