// The software key's OS seam on Windows.
#include <windows.h>

#include <openssl/crypto.h>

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

std::optional<vt::SecretText> environmentSecret(const char* name) {
  const DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
  if (n == 0) return std::nullopt;
  vt::SecretText v(n);  // room for the terminator
  const DWORD got = GetEnvironmentVariableA(name, v.data(), n);
  if (got >= n) return std::nullopt;
  v.resize(got);
  return v;
}

std::filesystem::path defaultStoreRoot() {
  if (auto local = environmentPath("LOCALAPPDATA")) return *local / L"Vartok" / L"softkey";
  if (auto profile = environmentPath("USERPROFILE")) return *profile / L"AppData\\Local\\Vartok\\softkey";
  return std::filesystem::path(L"C:\\Vartok\\softkey");
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::wstring temp = target.wstring() + L".tmp-" + std::filesystem::path(toHex(randomBytes(6))).wstring();
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  ok = ok && MoveFileExW(temp.c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void keepModuleLoaded() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&keepModuleLoaded), &self);
}

}  // namespace softkey::os
