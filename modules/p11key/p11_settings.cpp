#include "p11_settings.h"

#include <algorithm>
#include <cctype>

namespace p11key {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::optional<unsigned long> parseSlot(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  return n;
}

Settings parseSettings(std::string_view text) {
  Settings s;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (sameName(name, "Library")) s.library = std::filesystem::path(std::u8string(value.begin(), value.end()));
    else if (sameName(name, "TokenLabel")) s.tokenLabel = std::string(value);
    else if (sameName(name, "InitArgs")) s.initArgs = std::string(value);
    else if (sameName(name, "Slot")) {
      s.slot = parseSlot(value);
      s.slotInvalid = !value.empty() && !s.slot;
    }
  }
  return s;
}

}  // namespace p11key
