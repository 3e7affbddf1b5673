#include <windows.h>

#include "platform/shared_append_file.h"

namespace vt {

namespace {
HANDLE h(intptr_t v) { return reinterpret_cast<HANDLE>(v); }

// FILE_APPEND_DATA alone makes every write go to the end, also when other
// processes append to the same file between our writes. The name is opened
// itself, never followed (a symbolic link or junction is a reparse point),
// and only a plain file is kept: whoever can write to the log's folder must
// not make the control append to a file of their choosing.
// INVALID_HANDLE_VALUE is -1.
intptr_t openPlainFile(const std::string& path) noexcept {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return -1;
  }
  return reinterpret_cast<intptr_t>(file);
}
}  // namespace

SharedAppendFile::SharedAppendFile(const std::string& path) noexcept : handle_(openPlainFile(path)) {}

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
