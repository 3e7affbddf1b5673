// The consent question on Windows: a small modal dialog of the control's
// own, built in memory (no resources to ship), owned by the browser's
// window so that it stays with the page that asks. Closing it denies.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/consent_dialog.h"
#include "platform/consent_dialog_ids.h"
#include "platform/consent_texts.h"

namespace vt {

namespace {

bool turnedOff() {
  wchar_t value[8] = {};
  const DWORD n = GetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", value, 8);
  return n == 3 && lstrcmpW(value, L"off") == 0;
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// A DLGTEMPLATE and its items, laid out as DialogBoxIndirect reads them.
class Template {
 public:
  void dialog(DWORD style, short cx, short cy, const std::wstring& title, WORD items) {
    put32(style), put32(WS_EX_TOPMOST);
    put16(items), put16(0), put16(0), put16(static_cast<WORD>(cx)), put16(static_cast<WORD>(cy));
    put16(0), put16(0);  // no menu, the standard class
    text(title);
    put16(9), text(L"MS Shell Dlg");  // DS_SETFONT
  }
  void item(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, const std::wstring& title) {
    if (words_.size() % 2) put16(0);
    put32(style | WS_CHILD | WS_VISIBLE), put32(0);
    put16(static_cast<WORD>(x)), put16(static_cast<WORD>(y)), put16(static_cast<WORD>(cx)), put16(static_cast<WORD>(cy));
    put16(id);
    put16(0xFFFF), put16(cls);
    text(title);
    put16(0);
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void put16(WORD w) { words_.push_back(w); }
  void put32(DWORD d) { put16(LOWORD(d)), put16(HIWORD(d)); }
  void text(const std::wstring& s) {
    for (wchar_t c : s) put16(static_cast<WORD>(c));
    put16(0);
  }
  std::vector<WORD> words_;
};

constexpr WORD kButton = 0x0080, kStatic = 0x0082;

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
      Template t;
      t.dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU, 262, 64,
               wide(texts.title), 4);
      t.item(kStatic, SS_LEFT | SS_NOPREFIX, 7, 7, 248, 28, kConsentQuestionId, wide(texts.question));
      t.item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 47, 43, 64, 14, kConsentOnceId, wide(texts.once));
      t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 115, 43, 86, 14, kConsentAlwaysId, wide(texts.always));
      t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 205, 43, 50, 14, kConsentDenyId, wide(texts.deny));
      HWND owner = static_cast<HWND>(question.ownerWindow);
      if (owner && !IsWindow(owner)) owner = nullptr;
      const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, dialogProc, 0);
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
