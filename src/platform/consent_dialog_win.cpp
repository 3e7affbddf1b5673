// The consent question on Windows: a small modal dialog of the control's
// own, built in memory (codec/dialog_template.h), owned by the browser's
// window so that it stays with the page that asks. Closing it denies.
#include <windows.h>

#include <string>

#include "codec/dialog_template.h"
#include "platform/consent_dialog.h"
#include "platform/consent_dialog_ids.h"
#include "platform/consent_texts.h"
#include "platform/environment.h"

namespace vt {

namespace {

bool turnedOff() { return environmentSetting("VARTOK_CONSENT_DIALOG") == "off"; }

using Kind = DialogTemplate::Kind;

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: SetForegroundWindow(dlg); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kConsentOnceId:
        case kConsentAlwaysId:
        case kConsentDenyId: EndDialog(dlg, LOWORD(wp)); return TRUE;
      }
      break;
  }
  return FALSE;
}

// A process on a window station nobody sees (a service's) cannot ask anyone.
bool interactive() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

class Win32ConsentDialog final : public ConsentDialog {
 public:
  ConsentChoice ask(const ConsentQuestion& question, std::string& why) noexcept override {
    try {
      if (turnedOff()) {
        why = "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)";
        return ConsentChoice::Unavailable;
      }
      if (!interactive()) {
        why = "no display";
        return ConsentChoice::Unavailable;
      }
      const LANGID ui = GetUserDefaultUILanguage();
      const ConsentTexts texts = consentTexts(
          question.origin, PRIMARYLANGID(ui) == LANG_CHINESE ? ConsentLanguage::Chinese : ConsentLanguage::English);
      DialogTemplate t;
      t.dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU,
               WS_EX_TOPMOST, 262, 64, texts.title, 4);
      t.item(Kind::Static, SS_LEFT | SS_NOPREFIX, 7, 7, 248, 28, kConsentQuestionId, texts.question);
      t.item(Kind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, 47, 43, 64, 14, kConsentOnceId, texts.once);
      t.item(Kind::Button, BS_PUSHBUTTON | WS_TABSTOP, 115, 43, 86, 14, kConsentAlwaysId, texts.always);
      t.item(Kind::Button, BS_PUSHBUTTON | WS_TABSTOP, 205, 43, 50, 14, kConsentDenyId, texts.deny);
      HWND owner = static_cast<HWND>(question.ownerWindow);
      if (owner && !IsWindow(owner)) owner = nullptr;
      const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), static_cast<const DLGTEMPLATE*>(t.data()), owner,
                                                dialogProc, 0);
      switch (r) {
        case kConsentOnceId: return ConsentChoice::Once;
        case kConsentAlwaysId: return ConsentChoice::Always;
        case kConsentDenyId: return ConsentChoice::Deny;
      }
      why = "the dialog could not be created (error " + std::to_string(GetLastError()) + ")";
    } catch (...) {
      why = "no memory";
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
