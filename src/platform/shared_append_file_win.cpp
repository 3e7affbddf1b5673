#include <windows.h>

#include "platform/shared_append_file.h"

namespace vt {

namespace {
HANDLE h(intptr_t v) { return reinterpret_cast<HANDLE>(v); }
}  // namespace

// FILE_APPEND_DATA alone makes every write go to the end, also when other
// processes append to the same file between our writes. INVALID_HANDLE_VALUE
// is -1.
SharedAppendFile::SharedAppendFile(const std::string& path) noexcept
    : handle_(reinterpret_cast<intptr_t>(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

SharedAppendFile::~SharedAppendFile() {
  if (isOpen()) CloseHandle(h(handle_));
}

bool SharedAppendFile::isOpen() const noexcept { return handle_ != -1; }

bool SharedAppendFile::append(std::string_view bytes) noexcept {
  if (!isOpen()) return false;
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace vt
