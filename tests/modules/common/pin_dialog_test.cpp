// The Windows PIN dialog, really shown (under Wine on a virtual display):
// a second thread finds it by its title, types into it and presses its
// buttons with window messages, as a person would.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pin_prompt.h"
#include "pin_prompt_ids.h"
#include "support/own_dialog_win.h"

namespace vtmod {
namespace {

// One step of the person: the PIN fields' texts, then the button.
struct Step {
  std::wstring pin, repeat;
  int button;
};

// Plays `steps` on the dialog as it appears; the description text seen
// first is kept for the test to check.
class Person {
 public:
  explicit Person(std::vector<Step> steps) : steps_(std::move(steps)), thread_([this] { run(); }) {}
  ~Person() { thread_.join(); }
  std::wstring description, cancelText;
  HWND owner = nullptr;
  bool found = false;

 private:
  void run() {
    const HWND dlg = vt::test::waitForOwnDialog(kPinDialogTitle);
    if (!dlg) return;
    found = true;
    owner = GetWindow(dlg, GW_OWNER);
    wchar_t text[512] = {};
    GetDlgItemTextW(dlg, kDescriptionId, text, 512);
    description = text;
    GetDlgItemTextW(dlg, IDCANCEL, text, 512);
    cancelText = text;
    for (const Step& s : steps_) {
      SetDlgItemTextW(dlg, kPinEditId, s.pin.c_str());
      if (!s.repeat.empty()) SetDlgItemTextW(dlg, kRepeatEditId, s.repeat.c_str());
      SendMessageW(GetDlgItem(dlg, s.button), BM_CLICK, 0, 0);
      Sleep(50);
    }
  }
  std::vector<Step> steps_;
  std::thread thread_;
};

TEST(PinDialog, TypedPinIsTheAnswer) {
  vt::SecretText pin;
  PinAnswer answer;
  std::wstring description;
  {
    Person person({{L"123456", L"", IDOK}});
    answer = askPin({"SN-9", "CreatePKCS10", PinUse::User}, pin);
    Sleep(100);
    ASSERT_TRUE(person.found);
    description = person.description;
  }
  EXPECT_EQ(answer, PinAnswer::Entered);
  EXPECT_EQ(std::string(pin.c_str(), pin.size()), "123456");
  EXPECT_NE(description.find(L"SN-9"), std::wstring::npos);
  EXPECT_NE(description.find(L"CreatePKCS10"), std::wstring::npos);
}

TEST(PinDialog, CancelGivesNoPin) {
  vt::SecretText pin;
  PinAnswer answer;
  {
    Person person({{L"9999", L"", IDCANCEL}});
    answer = askPin({"SN-9", "initCard", PinUse::SecurityOfficer}, pin);
  }
  EXPECT_EQ(answer, PinAnswer::Cancelled);
  EXPECT_TRUE(pin.empty());
}

TEST(PinDialog, ANewPinMustBeTypedTheSameTwice) {
  vt::SecretText pin;
  PinAnswer answer;
  {
    // The first OK with two different PINs keeps the dialog open.
    Person person({{L"1111", L"2222", IDOK}, {L"3333", L"3333", IDOK}});
    answer = askPin({"SN-9", "initCard", PinUse::NewUser}, pin);
  }
  EXPECT_EQ(answer, PinAnswer::Entered);
  EXPECT_EQ(std::string(pin.c_str(), pin.size()), "3333");
}

// The run under code page 936 (zh_CN) expects the Chinese texts, every
// other run the English ones.
TEST(PinDialog, TextsFollowTheUserInterfaceLanguage) {
  const char* expected = getenv("VT_EXPECT_UI_LANGUAGE");
  const bool chinese = expected && std::string(expected) == "zh";
  vt::SecretText pin;
  std::wstring cancel, description;
  {
    Person person({{L"", L"", IDCANCEL}});
    askPin({"SN-9", "clearPinCache", PinUse::User}, pin);
    Sleep(100);
    cancel = person.cancelText;
    description = person.description;
  }
  EXPECT_EQ(cancel, chinese ? L"\u53d6\u6d88" : L"Cancel");
  EXPECT_EQ(description.find(L"\u8bf7\u8f93\u5165") != std::wstring::npos, chinese);  // "please enter"
  EXPECT_EQ(description.find(L"\u672c\u673a\u7a0b\u5e8f") != std::wstring::npos, chinese);  // "local program"
}

// The dialog names the site and the key, and belongs to the browser's
// window it was given; a handle that is no window leaves it unowned.
TEST(PinDialog, NamesTheSiteAndIsOwnedByTheBrowsersWindow) {
  HWND browser = CreateWindowExW(0, L"STATIC", L"browser", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(browser);
  const struct {
    const char* what;
    HWND given;
    HWND owner;
  } cases[] = {
      {"the browser's window", browser, browser},
      {"no window", nullptr, nullptr},
      {"a handle that is no window", reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ff0)), nullptr},
  };
  for (const auto& c : cases) {
    vt::SecretText pin;
    PinQuestion q{"SN-9", "CreatePKCS10", PinUse::User, "https://bank.example", "Bank USB key", "Alice"};
    q.ownerWindow = c.given;
    std::wstring description;
    HWND owner = nullptr;
    {
      Person person({{L"123456", L"", IDCANCEL}});
      askPin(q, pin);
      Sleep(100);
      ASSERT_TRUE(person.found) << c.what;
      description = person.description;
      owner = person.owner;
    }
    EXPECT_EQ(owner, c.owner) << c.what;
    for (const wchar_t* shown : {L"https://bank.example", L"Bank USB key", L"Alice", L"SN-9"})
      EXPECT_NE(description.find(shown), std::wstring::npos) << c.what;
    EXPECT_EQ(description.find(L"123456"), std::wstring::npos) << c.what;
  }
  DestroyWindow(browser);
}

}  // namespace
}  // namespace vtmod
