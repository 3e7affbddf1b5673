// What the host process is: its executable and the calling thread's ids.
#pragma once
#include <cstdint>
#include <string>

namespace vt {

// The full path of the process's own executable (not of the DLL that asks),
// or the empty string when the system does not give it.
std::u16string executablePath() noexcept;
uint32_t currentProcessId() noexcept;
uint32_t currentThreadId() noexcept;

}  // namespace vt
