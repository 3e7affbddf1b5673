// The dialog a test of this process shows, found as a person would see it:
// a visible dialog-class window with its title, of this process (other test
// programs in the same Wine prefix share its desktop).
#pragma once
#include <windows.h>

#include <string>

namespace vt::test {

struct OwnDialogSearch {
  const wchar_t* title;
  HWND found;
};

inline BOOL CALLBACK matchOwnDialog(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<OwnDialogSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[16] = {}, text[64] = {};
  GetClassNameW(w, cls, 16);
  GetWindowTextW(w, text, 64);
  if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" && std::wstring(text) == s->title &&
      IsWindowVisible(w)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// Waits up to 10 s for the dialog to appear; null if it never does.
inline HWND waitForOwnDialog(const wchar_t* title) {
  OwnDialogSearch search = {title, nullptr};
  for (int i = 0; i < 400 && !search.found; ++i) {
    EnumWindows(matchOwnDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(25);
  }
  return search.found;
}

}  // namespace vt::test
