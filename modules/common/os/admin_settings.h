// Settings of a module that only an administrator can change. On Linux
// they are the lines of a file (for tests, the one an environment variable
// names); on Windows, REG_SZ values under a key of HKEY_LOCAL_MACHINE in
// this architecture's registry view. Nothing a page passes ever reaches
// them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vtmod::os {

struct AdminSettingsPlace {
  const char* fileVariable;  // Linux: the variable naming the file, e.g. VARTOK_P11_CONF
  const char* file;          // Linux: else this file, e.g. /etc/vartok/p11key.conf
  const wchar_t* key;        // Windows: the key under HKLM, e.g. SOFTWARE\Orvane\VtP11Key
};

// Linux: the file's text (at most its first 64 KiB); nothing when it cannot
// be read. Windows: always nothing, the settings being values.
std::optional<std::string> adminSettingsFile(const AdminSettingsPlace& place);

// Windows: the value `name` as UTF-8, empty when it is missing or not text.
// Linux: always empty.
std::string adminSettingText(const AdminSettingsPlace& place, const wchar_t* name);
// The same as a path, read wide.
std::filesystem::path adminSettingPath(const AdminSettingsPlace& place, const wchar_t* name);

}  // namespace vtmod::os
