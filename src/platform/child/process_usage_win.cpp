// Windows: GetProcessHandleCount, and the private committed memory summed
// over the address space with VirtualQuery (Wine's GetProcessMemoryInfo
// reports no private bytes).
#include <windows.h>

#include <cstdint>

#include "platform/child/process_usage.h"

namespace vt::modcheck {

ProcessUsage processUsage() noexcept {
  ProcessUsage u;
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) u.handles = static_cast<long>(handles);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
  unsigned long long bytes = 0;
  MEMORY_BASIC_INFORMATION m;
  while (at < end && VirtualQuery(reinterpret_cast<void*>(at), &m, sizeof m) == sizeof m) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) bytes += m.RegionSize;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(m.BaseAddress) + m.RegionSize;
    if (next <= at) break;
    at = next;
  }
  u.memoryKiB = static_cast<long>(bytes / 1024);
  return u;
}

const char* handlesName() noexcept { return "handles"; }

}  // namespace vt::modcheck
