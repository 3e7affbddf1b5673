// Windows: GetProcessHandleCount and the private bytes of
// GetProcessMemoryInfo.
#include <windows.h>
#include <psapi.h>

#include "process_usage.h"

namespace vt::modcheck {

ProcessUsage processUsage() noexcept {
  ProcessUsage u;
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles)) u.handles = static_cast<long>(handles);
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
    u.memoryKiB = static_cast<long>(pmc.PrivateUsage / 1024);
  return u;
}

const char* handlesName() noexcept { return "handles"; }

}  // namespace vt::modcheck
