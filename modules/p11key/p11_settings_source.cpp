#include "admin_settings.h"
#include "p11_settings.h"

namespace p11key {

Settings adminSettings() {
  static constexpr vtmod::os::AdminSettingsPlace kPlace{"VARTOK_P11_CONF", "/etc/vartok/p11key.conf",
                                                        L"SOFTWARE\\Orvane\\VtP11Key"};
  // A file where the system keeps settings in files, else the values.
  if (const auto text = vtmod::os::adminSettingsFile(kPlace)) return parseSettings(*text);
  Settings s;
  s.library = vtmod::os::adminSettingPath(kPlace, L"Library");
  s.tokenLabel = vtmod::os::adminSettingText(kPlace, L"TokenLabel");
  s.initArgs = vtmod::os::adminSettingText(kPlace, L"InitArgs");
  const std::string slot = vtmod::os::adminSettingText(kPlace, L"Slot");
  s.slot = parseSlot(slot);
  s.slotInvalid = !slot.empty() && !s.slot;
  return s;
}

}  // namespace p11key
