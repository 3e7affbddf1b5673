// The software key asks the person for a PIN when none is cached and no
// setting gives one: here through the tests' own scripted pinentry.
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "module_fixture.h"
#include "softkey_status.h"

namespace softkey::test {
namespace {

class PromptTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(store.plug("SK-P", kDefaultCspName), code::kOk);
    ASSERT_EQ(fn<VtInitCardFn>("InitCard")("SK-P", "246802", "246802"), code::kOk);
    fn<VtClearPinCacheFn>("clearPinCache")("SK-P");
    log = (dir.path() / "pinentry.log").string();
    setEnv("VARTOK_PINENTRY", FAKE_PINENTRY);
    setEnv("FAKE_PINENTRY_LOG", log.c_str());
  }
  void TearDown() override {
    for (const char* name : {"VARTOK_PINENTRY", "FAKE_PINENTRY_LOG", "FAKE_PINENTRY_MODE", "FAKE_PINENTRY_PIN"})
      setEnv(name, nullptr);
    ModuleTest::TearDown();
  }
  int request() {
    unsigned char out[4096];
    int size = sizeof out;
    return fn<VtCreatePKCS10Fn>("CreatePKCS10")("CN=p;KEY=EC256", 14, "SK-P", out, &size);
  }
  std::string commands() const {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string log;
};

TEST_F(PromptTest, TheTypedPinUnlocksTheKeyAndIsCached) {
  setEnv("FAKE_PINENTRY_MODE", "answer");
  setEnv("FAKE_PINENTRY_PIN", "246802");
  EXPECT_EQ(request(), code::kOk);
  const std::string asked = commands();
  EXPECT_NE(asked.find("SK-P"), std::string::npos) << asked;
  EXPECT_NE(asked.find("CreatePKCS10"), std::string::npos) << asked;
  setEnv("FAKE_PINENTRY_MODE", "cancel");  // cached now: no second question
  EXPECT_EQ(request(), code::kOk);
}

TEST_F(PromptTest, CancelGivesNoPinAndSpendsNoTry) {
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(request(), code::kPinWrong) << i;  // six wrong PINs would lock it
  setEnv("FAKE_PINENTRY_MODE", "answer");
  setEnv("FAKE_PINENTRY_PIN", "246802");
  EXPECT_EQ(request(), code::kOk);
}

TEST_F(PromptTest, TheSettingWinsOverThePrompt) {
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  setEnv("VARTOK_SOFTKEY_PIN", "246802");
  EXPECT_EQ(request(), code::kOk);
  EXPECT_EQ(commands(), "");  // never asked
  setEnv("VARTOK_SOFTKEY_PIN", nullptr);
}

}  // namespace
}  // namespace softkey::test
