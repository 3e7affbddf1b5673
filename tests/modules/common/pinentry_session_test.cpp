// The conversation with pinentry over a scripted channel: what is sent, and
// what each kind of answer makes of the PIN.
#include "pinentry_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vtmod {
namespace {

// Answers every command with OK, and GETPIN with `getpin`; records commands.
class ScriptedChannel : public LineChannel {
 public:
  explicit ScriptedChannel(std::vector<std::string> getpin, std::string greeting = "OK hello")
      : getpin_(std::move(getpin)) {
    replies_.push_back(greeting);
  }
  bool writeLine(std::string_view line) override {
    if (dead_) return false;
    sent.emplace_back(line);
    if (line == "GETPIN") {
      for (auto& l : getpin_) replies_.push_back(l);
    } else if (line.substr(0, 6) == "OPTION") {
      replies_.push_back(refuseOptions ? "ERR 83886254 Unknown option" : "OK");
    } else {
      replies_.push_back("OK");
    }
    return true;
  }
  bool readLine(vt::SecretText& line) override {
    if (replies_.empty()) return false;
    const std::string& r = replies_.front();
    if (r == "<eof>") return false;
    line.append(r.data(), r.size());
    replies_.pop_front();
    return true;
  }
  std::vector<std::string> sent;
  bool dead_ = false;
  bool refuseOptions = false;

 private:
  std::vector<std::string> getpin_;
  std::deque<std::string> replies_;
};

PromptTexts texts() { return promptTexts({"SN-1", "CreatePKCS10", PinUse::User}, PromptLanguage::English); }

TEST(PinentrySession, EnteredPinIsUnescapedAndTheTextsAreSentFirst) {
  ScriptedChannel ch({"S SOMETHING", "D 12%2534", "D 56", "OK"});
  vt::SecretText pin;
  EXPECT_EQ(runPinentrySession(ch, texts(), PinUse::User, {}, pin), PinAnswer::Entered);
  EXPECT_EQ(std::string(pin.c_str(), pin.size()), "12%3456");
  ASSERT_GE(ch.sent.size(), 7u);
  EXPECT_EQ(ch.sent[0], "SETTITLE Vartok");
  // The description's lines are escaped line breaks: one command still.
  EXPECT_EQ(ch.sent[1],
            "SETDESC Asked by: a program on this computer%0AKey: \"SN-1\"%0AEnter the user PIN for: CreatePKCS10.");
  EXPECT_EQ(ch.sent[ch.sent.size() - 2], "GETPIN");
  EXPECT_EQ(ch.sent.back(), "BYE");
  for (const auto& s : ch.sent) EXPECT_EQ(s.find("1234"), std::string::npos) << s;
}

TEST(PinentrySession, ANewPinAsksForItTwice) {
  ScriptedChannel ch({"D 1234", "OK"});
  vt::SecretText pin;
  const PromptTexts t = promptTexts({"SN-1", "initCard", PinUse::NewUser}, PromptLanguage::English);
  EXPECT_EQ(runPinentrySession(ch, t, PinUse::NewUser, {}, pin), PinAnswer::Entered);
  bool repeat = false;
  for (const auto& s : ch.sent) repeat |= s.rfind("SETREPEAT ", 0) == 0;
  EXPECT_TRUE(repeat);
}

TEST(PinentrySession, TextsFromThePageCannotAddCommands) {
  ScriptedChannel ch({"D 1", "OK"});
  vt::SecretText pin;
  const PromptTexts t = promptTexts({"SN\nGETPIN", "x\r\nBYE", PinUse::User}, PromptLanguage::English);
  runPinentrySession(ch, t, PinUse::User, {}, pin);
  int getpins = 0;
  for (const auto& s : ch.sent) getpins += s == "GETPIN";
  EXPECT_EQ(getpins, 1);
  EXPECT_NE(ch.sent[1].find("SN%0AGETPIN"), std::string::npos);
}

TEST(PinentrySession, RefusedOptionsDoNotStopIt) {
  ScriptedChannel ch({"D 1234", "OK"});
  ch.refuseOptions = true;
  vt::SecretText pin;
  EXPECT_EQ(runPinentrySession(ch, texts(), PinUse::User, {"ttyname=/dev/pts/1"}, pin), PinAnswer::Entered);
  EXPECT_EQ(ch.sent[0], "OPTION ttyname=/dev/pts/1");
}

struct FailureCase {
  const char* name;
  std::vector<std::string> getpin;
  std::string greeting;
  PinAnswer answer;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PinentrySessionFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PinentrySessionFailure, LeavesNoPin) {
  const FailureCase& c = GetParam();
  ScriptedChannel ch(c.getpin, c.greeting);
  vt::SecretText pin;
  pin.append("stale", 5);
  EXPECT_EQ(runPinentrySession(ch, texts(), PinUse::User, {}, pin), c.answer);
  EXPECT_TRUE(pin.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PinentrySessionFailure,
    testing::Values(FailureCase{"cancel", {"ERR 83886179 Operation cancelled"}, "OK", PinAnswer::Cancelled},
                    FailureCase{"cancel_after_data", {"D 12", "ERR 83886179 cancelled"}, "OK", PinAnswer::Cancelled},
                    FailureCase{"other_error", {"ERR 83886081 General error"}, "OK", PinAnswer::Unavailable},
                    FailureCase{"malformed", {"D 12", "WHAT"}, "OK", PinAnswer::Unavailable},
                    FailureCase{"bad_escape", {"D 12%g1", "OK"}, "OK", PinAnswer::Unavailable},
                    FailureCase{"inquire", {"INQUIRE QUALITY"}, "OK", PinAnswer::Unavailable},
                    FailureCase{"gone_after_data", {"D 1234", "<eof>"}, "OK", PinAnswer::Unavailable},
                    FailureCase{"no_greeting", {}, "ERR 1 no", PinAnswer::Unavailable},
                    FailureCase{"greeting_garbage", {}, "HELLO", PinAnswer::Unavailable}),
    [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(PromptTexts, NameTheKeyAndTheOperationInBothLanguages) {
  const PinQuestion q{"SN-7", "WritePKCS7", PinUse::SecurityOfficer};
  const PromptTexts en = promptTexts(q, PromptLanguage::English);
  const PromptTexts zh = promptTexts(q, PromptLanguage::Chinese);
  for (const PromptTexts* t : {&en, &zh}) {
    EXPECT_NE(t->description.find("SN-7"), std::string::npos) << t->description;
    EXPECT_NE(t->description.find("WritePKCS7"), std::string::npos) << t->description;
  }
  EXPECT_NE(zh.description.find("管理员"), std::string::npos);
  EXPECT_EQ(zh.cancel, "取消");
  EXPECT_EQ(languageOfLocale("zh_CN.UTF-8"), PromptLanguage::Chinese);
  EXPECT_EQ(languageOfLocale("en_US.UTF-8"), PromptLanguage::English);
  EXPECT_EQ(languageOfLocale(""), PromptLanguage::English);
}

}  // namespace
}  // namespace vtmod
