// Points the PKCS#11 key at a library, as an administrator would: the
// settings file named by VARTOK_P11_CONF (Linux) or the HKLM values
// (Windows). An empty path removes the setting.
#pragma once
#include <filesystem>
#include <string>

namespace p11key::test {
void setLibrary(const std::filesystem::path& workDir, const std::string& library);
}
