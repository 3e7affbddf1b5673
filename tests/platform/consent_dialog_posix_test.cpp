// The real Linux consent dialog against a scripted pinentry program: every
// button, a pinentry that fails, none at all, and no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/consent_dialog.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

// Asks the consent question through the program named by CONSENT_PINENTRY, which takes its answer
// from FAKE_CONSENT_ANSWER and leaves what it was told in the file named by FAKE_CONSENT_LOG. The
// environment is the only channel between test, dialog and program: the fixture sets it up before
// each test, the tests alter it case by case, and SavedEnv puts the earlier values back. Results
// are judged by the returned choice, the reason text and the log, where an empty log means that
// the program did not run.
class SavedEnv {
 public:
  // Values are copied, since a pointer from getenv may not outlive a later setenv. The names are
  // kept as pointers only, so they must outlive this object, as string literals do.
  explicit SavedEnv(std::vector<const char*> names) : names_(std::move(names)) {
    for (const char* n : names_) {
      const char* v = std::getenv(n);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // A variable that was unset before is removed again, not left as an empty string; nullopt keeps
  // the two cases apart.
  ~SavedEnv() {
    for (std::size_t i = 0; i < names_.size(); ++i)
      saved_[i] ? ::setenv(names_[i], saved_[i]->c_str(), 1) : ::unsetenv(names_[i]);
  }

 private:
  std::vector<const char*> names_;
  std::vector<std::optional<std::string>> saved_;
};

class PinentryConsent : public ::testing::Test {
 protected:
  // Leaves the locale variables alone; a test that checks the wording sets its own.
  void SetUp() override {
    ::setenv("VARTOK_PINENTRY", CONSENT_PINENTRY, 1);
    ::setenv("DISPLAY", ":99", 1);  // the scripted program needs none; the dialog only asks that one exists
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("VARTOK_CONSENT_DIALOG");
    ::setenv("FAKE_CONSENT_LOG", (dir.path() / "log").c_str(), 1);
  }
  // A file that does not exist reads as an empty string, which the tests rely on to show that
  // nothing was started.
  std::string log() const {
    std::ifstream in(dir.path() / "log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // As a member it takes its snapshot before SetUp changes anything and restores it after the test
  // body. A variable that a new test sets has to be added to this list.
  SavedEnv saved{{"VARTOK_PINENTRY", "DISPLAY", "WAYLAND_DISPLAY", "VARTOK_CONSENT_DIALOG", "FAKE_CONSENT_LOG",
                  "FAKE_CONSENT_ANSWER", "LANG", "LC_ALL", "LC_MESSAGES"}};
  test::TempDir dir;
};

TEST_F(PinentryConsent, EachButtonOfTheRealDialogIsItsAnswer) {
  struct Case {
    const char* answer;
    ConsentChoice choice;
  };
  // A program that reports an error or dies is Unavailable and not Deny: nobody gave an answer.
  const Case cases[] = {{"once", ConsentChoice::Once},
                        {"always", ConsentChoice::Always},
                        {"deny", ConsentChoice::Deny},
                        {"error", ConsentChoice::Unavailable},
                        {"die", ConsentChoice::Unavailable}};
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "C", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Without this, lines logged by an earlier case could satisfy the searches below.
    std::filesystem::remove(dir.path() / "log");
    ::setenv("FAKE_CONSENT_ANSWER", c.answer, 1);
    std::string why;
    EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), c.choice);
    EXPECT_NE(log().find("SETDESC https://bank.example wants to use your certificate keys\n"), std::string::npos)
        << log();
    EXPECT_NE(log().find("SETNOTOK Always allow this site\n"), std::string::npos);
  }
}

// LC_ALL overrides LC_MESSAGES and LANG, so setting it alone fixes the language here; the test
// above has to unset the first two before LANG counts.
TEST_F(PinentryConsent, TheQuestionFollowsTheLocale) {
  ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
  ::setenv("FAKE_CONSENT_ANSWER", "deny", 1);
  std::string why;
  EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), ConsentChoice::Deny);
  EXPECT_NE(log().find("SETDESC https://bank.example 想要使用您的证书密钥\n"), std::string::npos) << log();
}

// A dialog that cannot be shown is no answer, with its reason.
TEST_F(PinentryConsent, WithoutADisplayOrAProgramNothingIsAsked) {
  struct Case {
    const char* name;
    const char* program;  // VARTOK_PINENTRY; null: unset (the system's)
    bool display;
    const char* why;
  };
  // Each case breaks one condition and keeps the others good, so the expected reason can come from
  // that one only. A bare "pinentry" is refused as it stands, not looked up in PATH.
  const Case cases[] = {
      {"no display", CONSENT_PINENTRY, false, "no display"},
      {"no such program", "/nonexistent/pinentry", true, "no pinentry program at /nonexistent/pinentry"},
      {"a relative path", "pinentry", true, "no pinentry program at pinentry"},
  };
  ::setenv("FAKE_CONSENT_ANSWER", "once", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "log");
    c.program ? ::setenv("VARTOK_PINENTRY", c.program, 1) : ::unsetenv("VARTOK_PINENTRY");
    c.display ? ::setenv("DISPLAY", ":99", 1) : ::unsetenv("DISPLAY");
    std::string why;
    if (!c.display && ::isatty(0)) GTEST_SKIP() << "a terminal is a place to ask too";
    EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), ConsentChoice::Unavailable);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(log(), "") << "the program was never started";
  }
  ::setenv("DISPLAY", ":99", 1);
  ::setenv("VARTOK_PINENTRY", CONSENT_PINENTRY, 1);
  ::setenv("VARTOK_CONSENT_DIALOG", "off", 1);
  // Display and program are both good again, so the "off" setting alone accounts for the missing
  // answer.
  std::string why;
  EXPECT_EQ(systemConsentDialog().ask({"https://bank.example", nullptr}, why), ConsentChoice::Unavailable);
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace vt
