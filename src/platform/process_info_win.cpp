#include <windows.h>

#include <vector>

#include "platform/process_info.h"

namespace vt {

std::u16string executablePath() noexcept {
  try {
    // Grows past MAX_PATH so that long paths are whole; the caller decides
    // what fits where it writes them.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
      std::vector<wchar_t> buffer(size, L'\0');
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
      if (n == 0) return {};
      if (n < size) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
    }
  } catch (...) {
  }
  return {};
}

uint32_t currentProcessId() noexcept { return GetCurrentProcessId(); }
uint32_t currentThreadId() noexcept { return GetCurrentThreadId(); }

}  // namespace vt
