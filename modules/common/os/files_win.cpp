#include <windows.h>

#include <algorithm>
#include <string>

#include "environment.h"
#include "files.h"

namespace vtmod::os {

std::optional<std::filesystem::path> userDataFolder(std::string_view part) {
  const std::filesystem::path name(std::wstring(part.begin(), part.end()));
  if (auto local = environmentPath("LOCALAPPDATA"); local && local->is_absolute()) return *local / L"Vartok" / name;
  if (auto profile = environmentPath("USERPROFILE"); profile && profile->is_absolute())
    return *profile / L"AppData\\Local\\Vartok" / name;
  // No folder of the user's: never one every user shares.
  return std::nullopt;
}

bool makePrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temp = temporaryBeside(target);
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

}  // namespace vtmod::os
