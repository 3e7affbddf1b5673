// Which PKCS#11 library the module loads and which token label it serves.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace p11key {

struct Settings {
  std::filesystem::path library;  // full path; empty: not configured
  std::string tokenLabel;         // UTF-8; empty: every token
};

// The configuration file's text: lines "Name = value", names case-blind
// (Library, TokenLabel), blanks around names and values dropped, lines
// starting with '#' or ';' and unknown names ignored, the last line naming a
// setting winning. The library path is taken as written (UTF-8).
Settings parseSettings(std::string_view text);

}  // namespace p11key
