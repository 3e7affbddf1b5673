// The software key's OS seam on Windows.
#include <windows.h>

#include <openssl/crypto.h>

#include <memory>
#include <string>

#include "bytes.h"
#include "softkey_os.h"

namespace softkey::os {

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const std::wstring wname(name, name + std::char_traits<char>::length(name));
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n <= 1) return std::nullopt;
  std::wstring v(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), v.data(), n);
  if (got == 0 || got >= n) return std::nullopt;
  v.resize(got);
  return std::filesystem::path(v);
}

std::optional<std::filesystem::path> defaultStoreRoot() {
  if (auto local = environmentPath("LOCALAPPDATA"); local && local->is_absolute()) return *local / L"Vartok" / L"softkey";
  if (auto profile = environmentPath("USERPROFILE"); profile && profile->is_absolute())
    return *profile / L"AppData\\Local\\Vartok\\softkey";
  // No folder of the user's: never one every user shares.
  return std::nullopt;
}

bool makePrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temp = target.wstring() + L".tmp-" + std::filesystem::path(toHex(randomBytes(6))).wstring();
  HANDLE h = CreateFileW(temp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    ok = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) != 0;
    done += n;
  }
  ok = ok && FlushFileBuffers(h) != 0;
  ok = CloseHandle(h) != 0 && ok;
  ok = ok && replaceFile(temp, target);
  if (!ok) DeleteFileW(temp.wstring().c_str());
  return ok;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {
class LockFileExLock : public FileLock {
 public:
  explicit LockFileExLock(HANDLE h) : h_(h) {}
  ~LockFileExLock() override {
    OVERLAPPED at{};
    UnlockFileEx(h_, 0, 1, 0, &at);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};
}  // namespace

std::unique_ptr<FileLock> lockFile(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED at{};  // the file's first byte
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<LockFileExLock>(h);
}

}  // namespace softkey::os
