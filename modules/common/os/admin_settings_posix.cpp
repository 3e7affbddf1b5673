#include <fstream>

#include "admin_settings.h"
#include "environment.h"

namespace vtmod::os {

std::optional<std::string> adminSettingsFile(const AdminSettingsPlace& place) {
  const std::filesystem::path file = environmentPath(place.fileVariable).value_or(place.file);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  constexpr std::size_t kMaxFile = 64 * 1024;  // a settings file is a few lines
  std::string text(kMaxFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::string adminSettingText(const AdminSettingsPlace&, const wchar_t*) { return {}; }

std::filesystem::path adminSettingPath(const AdminSettingsPlace&, const wchar_t*) { return {}; }

}  // namespace vtmod::os
