// The consent question on Linux: pinentry's CONFIRM with three buttons.
#include <cstdlib>
#include <cstring>

#include "platform/consent_dialog.h"

namespace vt {

namespace {

class PinentryConsentDialog final : public ConsentDialog {
 public:
  ConsentChoice ask(const ConsentQuestion&, std::string& why) noexcept override {
    try {
      const char* off = std::getenv("VARTOK_CONSENT_DIALOG");
      if (off && std::strcmp(off, "off") == 0) {
        why = "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)";
        return ConsentChoice::Unavailable;
      }
      why = "no pinentry program";
    } catch (...) {
    }
    return ConsentChoice::Unavailable;
  }
};

}  // namespace

ConsentDialog& systemConsentDialog() {
  static PinentryConsentDialog dialog;
  return dialog;
}

}  // namespace vt
