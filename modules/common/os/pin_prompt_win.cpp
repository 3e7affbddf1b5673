// The PIN prompt on Windows: a small modal dialog of the module's own,
// built in memory (no resources to ship): the site, the key and the operation named,
// a masked input (two for a new PIN), OK and Cancel, in Chinese or English
// after the user's UI language.
#include <windows.h>

#include <string>
#include <vector>

#include "pin_prompt.h"
#include "pin_prompt_ids.h"
#include "pin_texts.h"

namespace vtmod {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// A DLGTEMPLATE and its items, laid out as DialogBoxIndirect reads them:
// WORD arrays, each item DWORD-aligned.
class Template {
 public:
  void dialog(DWORD style, DWORD exStyle, short cx, short cy, const std::wstring& title, WORD items) {
    put32(style), put32(exStyle);
    put16(items), put16(0), put16(0), put16(static_cast<WORD>(cx)), put16(static_cast<WORD>(cy));
    put16(0), put16(0);  // no menu, the standard class
    text(title);
    put16(9), text(L"MS Shell Dlg");  // DS_SETFONT
  }
  void item(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, const std::wstring& title) {
    align();
    put32(style | WS_CHILD | WS_VISIBLE), put32(0);
    put16(static_cast<WORD>(x)), put16(static_cast<WORD>(y)), put16(static_cast<WORD>(cx)), put16(static_cast<WORD>(cy));
    put16(id);
    put16(0xFFFF), put16(cls);
    text(title);
    put16(0);  // no creation data
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void put16(WORD w) { words_.push_back(w); }
  void put32(DWORD d) { put16(LOWORD(d)), put16(HIWORD(d)); }
  void text(const std::wstring& s) {
    for (wchar_t c : s) put16(static_cast<WORD>(c));
    put16(0);
  }
  void align() {
    if (words_.size() % 2) put16(0);
  }
  std::vector<WORD> words_;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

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
    Template t;
    t.dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU,
             WS_EX_TOPMOST, 250, h, wide(texts.title), twice ? 8 : 6);
    // Three lines (the site, the key, what for), room for a long site to wrap.
    t.item(kStatic, SS_LEFT | SS_NOPREFIX, 7, 7, 236, 50, kDescriptionId, wide(texts.description));
    t.item(kStatic, SS_LEFT, 7, 62, 60, 10, 0xFFFF, wide(texts.prompt));
    t.item(kEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 60, 173, 13, kPinEditId, L"");
    if (twice) {
      t.item(kStatic, SS_LEFT, 7, 80, 60, 10, 0xFFFF, wide(texts.repeat));
      t.item(kEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 78, 173, 13, kRepeatEditId, L"");
    }
    t.item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 139, h - 21, 50, 14, IDOK, wide(texts.ok));
    t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 193, h - 21, 50, 14, IDCANCEL, wide(texts.cancel));
    t.item(kStatic, SS_LEFT, 7, h - 38, 236, 10, kMessageId, L"");
    DialogState state{&texts, twice, &pin};
    // Owned by the browser's window, so it stays above the page that asked
    // and the browser waits for it; a handle that is no window is not used.
    HWND owner = static_cast<HWND>(question.ownerWindow);
    if (owner && !IsWindow(owner)) owner = nullptr;
    const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, dialogProc,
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
