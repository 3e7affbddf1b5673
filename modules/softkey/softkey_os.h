// The few things the software key asks of the operating system. One file
// per platform (softkey_os_posix.cpp, softkey_os_win.cpp), chosen in CMake.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace softkey::os {

// The per-user store folder: %LOCALAPPDATA%\Vartok\softkey on Windows,
// $XDG_DATA_HOME/vartok/softkey (or ~/.local/share/vartok/softkey) on Linux.
// Nothing when the user's folder is not known (no HOME, or one that is not
// absolute): the keys are never put where others could reach them.
std::optional<std::filesystem::path> defaultStoreRoot();

// Makes `folder` and any missing folder above it, each readable and
// writable by the user alone (0700 on Linux; on Windows they take the
// user's own folder's permissions). True when `folder` is there afterwards.
bool makePrivateFolders(const std::filesystem::path& folder);

// An environment variable as a path (wide on Windows). The PIN setting is
// read as a secret through vtmod::os::environmentSecret (module_os.h).
std::optional<std::filesystem::path> environmentPath(const char* name);

// Writes `bytes` to a new file beside `target`, flushes it to disk and
// renames it over `target` in one step, so that a reader sees either the
// old file or the new one. False on any failure; `target` is then untouched.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Renames `from` over `to` in one step, replacing it, and flushes the
// folder's entry to disk. False on failure, both then as they were.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock on a file (flock on Linux, LockFileEx on Windows), held
// until it is destroyed; each lock opens the file anew, so two threads of
// one process exclude each other as two processes do.
class FileLock {
 public:
  virtual ~FileLock() = default;
};
// Waits for the lock, making the file when it is missing; null when the
// file cannot be opened or locked.
std::unique_ptr<FileLock> lockFile(const std::filesystem::path& path);

}  // namespace softkey::os
