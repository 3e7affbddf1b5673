// A file opened for appending with no sharing restrictions, so that other
// threads and processes may have it open for reading and writing at the same
// time. Created when missing; its folder is never created. Closed when the
// owner goes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

class SharedAppendFile {
 public:
  // `path` is 8-bit text in the system ANSI code page (Linux: as the file
  // system takes it).
  explicit SharedAppendFile(const std::string& path) noexcept;
  ~SharedAppendFile();
  SharedAppendFile(const SharedAppendFile&) = delete;
  SharedAppendFile& operator=(const SharedAppendFile&) = delete;

  bool isOpen() const noexcept;
  // Appends at the file's current end; false when not all was written.
  bool append(std::string_view bytes) noexcept;

 private:
  intptr_t handle_;  // the HANDLE (Windows) or the descriptor (Linux); -1 when not open
};

}  // namespace vt
