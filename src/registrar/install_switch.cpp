#include "registrar/install_switch.h"

namespace vt {

bool isPerUserSwitch(const char16_t* commandLine) noexcept {
  if (!commandLine) return false;
  constexpr char16_t kUser[] = u"user";
  for (int i = 0; i < 5; ++i) {
    char16_t c = commandLine[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != kUser[i]) return false;
    if (c == u'\0') break;  // never read past the caller's terminator
  }
  return true;
}

}  // namespace vt
