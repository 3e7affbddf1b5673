// The consent question on Windows: a dialog of the control's own, owned by
// the browser's window.
#include <windows.h>

#include "platform/consent_dialog.h"

namespace vt {

namespace {

bool turnedOff() {
  wchar_t value[8] = {};
  const DWORD n = GetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", value, 8);
  return n == 3 && lstrcmpW(value, L"off") == 0;
}

class Win32ConsentDialog final : public ConsentDialog {
 public:
  ConsentChoice ask(const ConsentQuestion&, std::string& why) noexcept override {
    try {
      if (turnedOff()) {
        why = "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)";
        return ConsentChoice::Unavailable;
      }
      why = "no dialog";
    } catch (...) {
    }
    return ConsentChoice::Unavailable;
  }
};

}  // namespace

ConsentDialog& systemConsentDialog() {
  static Win32ConsentDialog dialog;
  return dialog;
}

}  // namespace vt
