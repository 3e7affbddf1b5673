// The Windows consent dialog, really shown (under Wine on a virtual
// display): a second thread finds it by its title and presses its buttons
// with window messages, as a person would.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/consent_dialog.h"
#include "platform/consent_dialog_ids.h"
#include "support/own_dialog_win.h"

namespace vt {
namespace {

// Presses `button` on the dialog when it appears (or closes it, for 0) and
// keeps what it showed.
class Person {
 public:
  // The thread starts inside the constructor and may look for the dialog at once, so a Person is
  // made before the call to ask() that shows it.
  explicit Person(int button) : button_(button), thread_([this] { run(); }) {}
  // Destroying a std::thread that is still joinable ends the process; join() may already have been
  // called, hence its check.
  ~Person() { join(); }
  // Its findings may be read once it is done.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::wstring question, once, always, deny;
  HWND owner = nullptr;
  bool found = false;

 private:
  // Runs on the second thread. If no dialog turns up it returns with found still false and the
  // texts empty. Everything is read before the button is pressed, because the window may be gone
  // afterwards.
  void run() {
    const HWND dlg = test::waitForOwnDialog(kConsentDialogTitle);
    if (!dlg) return;
    found = true;
    wchar_t text[512] = {};
    // Each text is copied out before the next call overwrites the shared buffer.
    GetDlgItemTextW(dlg, kConsentQuestionId, text, 512), question = text;
    GetDlgItemTextW(dlg, kConsentOnceId, text, 512), once = text;
    GetDlgItemTextW(dlg, kConsentAlwaysId, text, 512), always = text;
    GetDlgItemTextW(dlg, kConsentDenyId, text, 512), deny = text;
    owner = GetWindow(dlg, GW_OWNER);
    // Optionally keeps the dialog on screen for that many milliseconds before it is answered.
    if (const char* hold = std::getenv("VT_CONSENT_DIALOG_HOLD_MS")) Sleep(static_cast<DWORD>(std::atoi(hold)));
    // SendMessageW waits until the click has been handled by the dialog's thread; the posted close
    // returns at once.
    if (button_) SendMessageW(GetDlgItem(dlg, button_), BM_CLICK, 0, 0);
    else PostMessageW(dlg, WM_CLOSE, 0, 0);
  }
  int button_;
  // Has to stay the last member: members are initialised in declaration order, and run() uses the
  // others as soon as the thread starts.
  std::thread thread_;
};

// The language is stated by whoever runs the test, not detected; anything but exactly "zh", or no
// value, means English.
bool expectChinese() {
  const char* e = std::getenv("VT_EXPECT_UI_LANGUAGE");
  return e && std::string(e) == "zh";
}

TEST(ConsentDialog, EachButtonIsItsAnswerAndClosingDenies) {
  // Passing null removes the variable; an inherited "off" would keep the dialog from showing.
  SetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", nullptr);
  struct Case {
    const char* name;
    int button;  // 0: the close box
    ConsentChoice choice;
  };
  const Case cases[] = {
      {"Allow once", kConsentOnceId, ConsentChoice::Once},
      {"Always allow this site", kConsentAlwaysId, ConsentChoice::Always},
      {"Deny", kConsentDenyId, ConsentChoice::Deny},
      {"the close box", 0, ConsentChoice::Deny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Person person(c.button);
    std::string why;
    EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), c.choice) << why;
    // Waits for the thread to finish, so that found is not read while it may still be written.
    person.join();
    EXPECT_TRUE(person.found);
  }
}

TEST(ConsentDialog, NamesTheSiteInTheUsersLanguageAndIsOwnedByTheBrowsersWindow) {
  SetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", nullptr);
  // Stands in for the browser's window. STATIC is a system class, so none has to be registered.
  HWND browser = CreateWindowExW(0, L"STATIC", L"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(browser);
  Person person(kConsentDenyId);
  std::string why;
  EXPECT_EQ(systemConsentDialog().ask({"https://bank.example:8443", browser}, why), ConsentChoice::Deny) << why;
  person.join();
  // Stops here if no dialog was seen, as the owner and texts compared below would be unset.
  ASSERT_TRUE(person.found);
  EXPECT_EQ(person.owner, browser);
  if (expectChinese()) {
    EXPECT_EQ(person.question, L"https://bank.example:8443 \u60F3\u8981\u4F7F\u7528\u60A8\u7684\u8BC1\u4E66\u5BC6\u94A5");
    EXPECT_EQ(person.deny, L"\u62D2\u7EDD");
  } else {
    EXPECT_EQ(person.question, L"https://bank.example:8443 wants to use your certificate keys");
    EXPECT_EQ(person.once, L"Allow once");
    EXPECT_EQ(person.always, L"Always allow this site");
    EXPECT_EQ(person.deny, L"Deny");
  }
  DestroyWindow(browser);
}

TEST(ConsentDialog, TurnedOffItAsksNobody) {
  // No Person is started, since no dialog should appear; the reason text shows that the setting
  // was what prevented it.
  SetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", L"off");
  std::string why;
  EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), ConsentChoice::Unavailable);
  EXPECT_EQ(why, "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)");
  // The environment belongs to the whole process, so the setting is removed for tests that run
  // later.
  SetEnvironmentVariableW(L"VARTOK_CONSENT_DIALOG", nullptr);
}

}  // namespace
}  // namespace vt
