// askPin against a real pinentry process: the tests' own scripted one.
#include "pin_prompt.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vtmod {
namespace {

class PinentryProcess : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/vt-pinentry-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    log_ = dir_ + "/commands.log";
    setenv("VARTOK_PINENTRY", FAKE_PINENTRY, 1);
    setenv("FAKE_PINENTRY_LOG", log_.c_str(), 1);
    setenv("FAKE_PINENTRY_PIN", "4321%0a", 1);
  }
  void TearDown() override {
    unlink(log_.c_str());
    rmdir(dir_.c_str());
    unsetenv("VARTOK_PINENTRY");
    unsetenv("FAKE_PINENTRY_MODE");
  }
  std::string commands() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_, log_;
};

TEST_F(PinentryProcess, AnswerIsThePinAndTheDescriptionNamesKeyAndOperation) {
  setenv("FAKE_PINENTRY_MODE", "answer", 1);
  vt::SecretText pin;
  EXPECT_EQ(askPin({"SN-42", "GetPubKeySignValue", PinUse::User}, pin), PinAnswer::Entered);
  EXPECT_EQ(std::string(pin.c_str(), pin.size()), "4321\n");
  const std::string c = commands();
  EXPECT_NE(c.find("SETDESC"), std::string::npos) << c;
  EXPECT_NE(c.find("SN-42"), std::string::npos) << c;
  EXPECT_NE(c.find("GetPubKeySignValue"), std::string::npos) << c;
  EXPECT_NE(c.find("BYE"), std::string::npos) << c;
}

struct ModeCase {
  const char* mode;
  PinAnswer answer;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.mode; }

class PinentryMode : public PinentryProcess, public testing::WithParamInterface<ModeCase> {};

TEST_P(PinentryMode, GivesNoPin) {
  setenv("FAKE_PINENTRY_MODE", GetParam().mode, 1);
  vt::SecretText pin;
  EXPECT_EQ(askPin({"SN-1", "initCard", PinUse::SecurityOfficer}, pin), GetParam().answer);
  EXPECT_TRUE(pin.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, PinentryMode,
                         testing::Values(ModeCase{"cancel", PinAnswer::Cancelled},
                                         ModeCase{"error", PinAnswer::Unavailable},
                                         ModeCase{"malformed", PinAnswer::Unavailable},
                                         ModeCase{"die", PinAnswer::Unavailable}),
                         [](const testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.mode); });

TEST_F(PinentryProcess, OnlyAnAbsolutePathToAProgramIsRun) {
  vt::SecretText pin;
  for (const char* setting : {"fake_pinentry.sh", "/nonexistent/pinentry", "/etc/passwd"}) {
    setenv("VARTOK_PINENTRY", setting, 1);
    EXPECT_EQ(askPin({"SN-1", "initCard", PinUse::User}, pin), PinAnswer::Unavailable) << setting;
  }
}

}  // namespace
}  // namespace vtmod
