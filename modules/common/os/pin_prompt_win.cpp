// The PIN prompt on Windows: a small modal dialog of the module's own,
// built in memory (codec/dialog_template.h): the site, the key and the
// operation named, a masked input (two for a new PIN), OK and Cancel, in
// Chinese or English after the user's UI language.
#include <windows.h>

#include <string>

#include "codec/dialog_template.h"
#include "pin_prompt.h"
#include "pin_prompt_ids.h"
#include "pin_texts.h"

namespace vtmod {
namespace {

// A text for a window, from the prompt's UTF-8.
std::wstring wide(const std::string& utf8) {
  const std::u16string w = vt::DialogTemplate::utf16(utf8);
  return std::wstring(w.begin(), w.end());
}

using Kind = vt::DialogTemplate::Kind;

struct DialogState {
  const PromptTexts* texts;
  bool twice;
  vt::SecretText* pin;
};

// Reads an edit control's text into wiping memory, then overwrites the
// control's own buffer before it is emptied (it is freed by the system).
vt::SecretWide takeText(HWND edit) {
  vt::SecretWide text;
  const int n = GetWindowTextLengthW(edit);
  if (n > 0) {
    text.resize(static_cast<std::size_t>(n));
    const int got = GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text.data()), n + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::wstring filler(static_cast<std::size_t>(n), L' ');
    SetWindowTextW(edit, filler.c_str());
  }
  SetWindowTextW(edit, L"");
  return text;
}

bool toAnsi(const vt::SecretWide& text, vt::SecretText& out) {
  out.clear();
  if (text.empty()) return true;
  const wchar_t* w = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr) == n;
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      SendDlgItemMessageW(dlg, kPinEditId, EM_SETLIMITTEXT, 64, 0);
      SendDlgItemMessageW(dlg, kRepeatEditId, EM_SETLIMITTEXT, 64, 0);
      SetForegroundWindow(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        vt::SecretWide first = takeText(GetDlgItem(dlg, kPinEditId));
        if (state->twice) {
          vt::SecretWide second = takeText(GetDlgItem(dlg, kRepeatEditId));
          if (!(first == second)) {
            SetDlgItemTextW(dlg, kMessageId, wide(state->texts->mismatch).c_str());
            SetFocus(GetDlgItem(dlg, kPinEditId));
            return TRUE;
          }
        }
        EndDialog(dlg, toAnsi(first, *state->pin) ? IDOK : IDABORT);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        takeText(GetDlgItem(dlg, kPinEditId));
        if (state->twice) takeText(GetDlgItem(dlg, kRepeatEditId));
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

PinAnswer askPin(const PinQuestion& question, vt::SecretText& pin) noexcept {
  try {
    pin.clear();
    const LANGID ui = GetUserDefaultUILanguage();
    const PromptTexts texts =
        promptTexts(question, PRIMARYLANGID(ui) == LANG_CHINESE ? PromptLanguage::Chinese : PromptLanguage::English);
    const bool twice = question.use == PinUse::NewUser;
    const short h = twice ? 132 : 114;
    vt::DialogTemplate t;
    t.dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU,
             WS_EX_TOPMOST, 250, h, texts.title, twice ? 8 : 6);
    // Three lines (the site, the key, what for), room for a long site to wrap.
    t.item(Kind::Static, SS_LEFT | SS_NOPREFIX, 7, 7, 236, 50, kDescriptionId, texts.description);
    t.item(Kind::Static, SS_LEFT, 7, 62, 60, 10, 0xFFFF, texts.prompt);
    t.item(Kind::Edit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 60, 173, 13, kPinEditId, "");
    if (twice) {
      t.item(Kind::Static, SS_LEFT, 7, 80, 60, 10, 0xFFFF, texts.repeat);
      t.item(Kind::Edit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 78, 173, 13, kRepeatEditId, "");
    }
    t.item(Kind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, 139, h - 21, 50, 14, IDOK, texts.ok);
    t.item(Kind::Button, BS_PUSHBUTTON | WS_TABSTOP, 193, h - 21, 50, 14, IDCANCEL, texts.cancel);
    t.item(Kind::Static, SS_LEFT, 7, h - 38, 236, 10, kMessageId, "");
    DialogState state{&texts, twice, &pin};
    // Owned by the browser's window, so it stays above the page that asked
    // and the browser waits for it; a handle that is no window is not used.
    HWND owner = static_cast<HWND>(question.ownerWindow);
    if (owner && !IsWindow(owner)) owner = nullptr;
    const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), static_cast<const DLGTEMPLATE*>(t.data()), owner, dialogProc,
                                              reinterpret_cast<LPARAM>(&state));
    if (r == IDOK) return PinAnswer::Entered;
    pin.clear();
    return r == IDCANCEL ? PinAnswer::Cancelled : PinAnswer::Unavailable;
  } catch (...) {
    pin.clear();
    return PinAnswer::Unavailable;
  }
}

}  // namespace vtmod
