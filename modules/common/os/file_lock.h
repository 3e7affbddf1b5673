// An exclusive lock on a file (flock on Linux, LockFileEx on Windows), held
// until it is destroyed; each lock opens the file anew, so two threads of
// one process exclude each other as two processes do.
#pragma once
#include <filesystem>
#include <memory>

namespace vtmod::os {

class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Waits for the lock, making the file when it is missing; null when the
// file cannot be opened or locked.
std::unique_ptr<FileLock> lockFile(const std::filesystem::path& path);

}  // namespace vtmod::os
