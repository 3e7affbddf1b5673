// Which PKCS#11 library the module loads, how it initialises it, and which
// token it serves.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret.h"

namespace p11key {

struct Settings {
  std::filesystem::path library;  // full path; empty: not configured
  std::string tokenLabel;         // UTF-8; empty: every token
  // The slot ID served; none: every slot. A value that is not a slot ID
  // (`slotInvalid`) serves no token at all rather than every one.
  std::optional<unsigned long> slot;
  bool slotInvalid = false;
  // Handed to C_Initialize as CK_C_INITIALIZE_ARGS.pReserved (NSS's
  // softoken reads its database folder from it); empty: none.
  std::string initArgs;

  // Whether the administrator narrowed the tokens down: a choice that then
  // matches no usable token is a configuration fault, not a missing key.
  bool choosesToken() const { return !tokenLabel.empty() || slot || slotInvalid; }
};

// The configuration file's text: lines "Name = value", names case-blind
// (Library, TokenLabel, Slot, InitArgs), blanks around names and values
// dropped, lines starting with '#' or ';' and unknown names ignored, the
// last line naming a setting winning. The library path is taken as written
// (UTF-8); Slot is a decimal number of at most nine digits.
Settings parseSettings(std::string_view text);

// Slot's text as the settings take it: nullopt for anything but 1-9 digits.
std::optional<unsigned long> parseSlot(std::string_view text);

// The administrator's settings (p11_settings_source.cpp). Linux: the file
// named by VARTOK_P11_CONF, or else /etc/vartok/p11key.conf. Windows: the
// REG_SZ values Library, TokenLabel, Slot and InitArgs under
// HKLM\SOFTWARE\Orvane\VtP11Key (this architecture's registry view).
Settings adminSettings();

}  // namespace p11key
