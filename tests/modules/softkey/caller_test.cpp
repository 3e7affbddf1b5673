// The caller's context through the module file: pages of two origins in one
// process each unlock the key for themselves, the PIN setting serves local
// code only, and the prompt names the site and the key type. The person is
// the tests' scripted pinentry.
#include <fstream>
#include <iterator>

#include "caller_context.h"
#include "module_fixture.h"
#include "softkey_status.h"

namespace softkey::test {
namespace {

constexpr const char* kPin = "246802";

class CallerTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(store.plug("SK-C", kDefaultCspName), code::kOk);
    ASSERT_EQ(fn<VtInitCardFn>("InitCard")("SK-C", kPin, kPin), code::kOk);
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    setEnv("VARTOK_PINENTRY", FAKE_PINENTRY);
    setEnv("FAKE_PINENTRY_LOG", log.string().c_str());
    person("cancel");
  }
  void TearDown() override {
    if (module) local();
    for (const char* name : {"VARTOK_PINENTRY", "FAKE_PINENTRY_LOG", "FAKE_PINENTRY_MODE", "FAKE_PINENTRY_PIN"})
      setEnv(name, nullptr);
    ModuleTest::TearDown();
  }

  void page(const char* origin, const char* keyTypeName = nullptr) {
    const VtCallerContext c{sizeof(VtCallerContext), origin, keyTypeName, nullptr};
    EXPECT_EQ(fn<VtSetCallerContextFn>("VtSetCallerContext")(&c), 0);
  }
  void local() { EXPECT_EQ(fn<VtSetCallerContextFn>("VtSetCallerContext")(nullptr), 0); }
  // How the person answers the next questions: "answer" (the right PIN) or "cancel".
  void person(const char* mode) {
    setEnv("FAKE_PINENTRY_MODE", mode);
    setEnv("FAKE_PINENTRY_PIN", kPin);
  }
  int request() {
    unsigned char out[4096];
    int size = sizeof out;
    return fn<VtCreatePKCS10Fn>("CreatePKCS10")("CN=c;KEY=EC256", 14, "SK-C", out, &size);
  }
  std::string asked() const {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int questions() const {
    const std::string text = asked();
    int n = 0;
    for (std::size_t at = text.find("GETPIN"); at != std::string::npos; at = text.find("GETPIN", at + 1)) ++n;
    return n;
  }
  std::filesystem::path log = dir.path() / "pinentry.log";
};

TEST_F(CallerTest, EachOriginUnlocksTheKeyForItselfAlone) {
  const struct {
    const char* what;
    const char* origin;  // null: local code
    const char* person;
    int code;
    int questions;  // so far
  } steps[] = {
      {"the bank unlocks", "https://bank.example", "answer", code::kOk, 1},
      {"the bank again, cached", "https://bank.example", "cancel", code::kOk, 1},
      {"another site in the same process is asked", "https://forum.bank.example", "cancel", code::kPinWrong, 2},
      {"and unlocks for itself", "https://forum.bank.example", "answer", code::kOk, 3},
      {"local code is asked too", nullptr, "cancel", code::kPinWrong, 4},
      {"the bank is still cached", "https://bank.example", "cancel", code::kOk, 4},
  };
  for (const auto& s : steps) {
    if (s.origin) page(s.origin);
    else local();
    person(s.person);
    EXPECT_EQ(request(), s.code) << s.what;
    EXPECT_EQ(questions(), s.questions) << s.what;
  }
  EXPECT_EQ(fn<VtClearPinCacheFn>("clearPinCache")("SK-C"), code::kOk);
  page("https://bank.example");
  person("cancel");
  EXPECT_EQ(request(), code::kPinWrong) << "cleared for every caller";
  page("https://forum.bank.example");
  EXPECT_EQ(request(), code::kPinWrong) << "cleared for every caller";
}

TEST_F(CallerTest, ThePinSettingServesLocalCodeOnly) {
  setEnv("VARTOK_SOFTKEY_PIN", kPin);
  person("cancel");
  page("https://bank.example");
  EXPECT_EQ(request(), code::kPinWrong);
  EXPECT_EQ(questions(), 1) << "a page is asked, never served the setting";
  // A context too short to say who asks is a page nobody can name.
  const VtCallerContext truncated{sizeof(unsigned int), nullptr, nullptr, nullptr};
  fn<VtSetCallerContextFn>("VtSetCallerContext")(&truncated);
  EXPECT_EQ(request(), code::kPinWrong);
  EXPECT_EQ(questions(), 2);
  local();
  EXPECT_EQ(request(), code::kOk);
  EXPECT_EQ(questions(), 2);
  setEnv("VARTOK_SOFTKEY_PIN", nullptr);
}

TEST_F(CallerTest, ThePromptNamesTheSiteTheKeyTypeAndTheKey) {
  const struct {
    const char* what;
    const char* origin;
    const char* keyTypeName;
    std::vector<std::string> shown;
  } cases[] = {
      {"a page", "https://bank.example", "Bank soft key",
       {"Site: https://bank.example", "Key: Bank soft key \"SK-C\"", "CreatePKCS10"}},
      {"a page whose key type has no name", "https://bank.example", nullptr,
       {"Site: https://bank.example", "Key: Vartok soft key \"SK-C\""}},
      {"local code", nullptr, nullptr, {"a program on this computer", "Key: Vartok soft key \"SK-C\""}},
  };
  person("cancel");
  for (const auto& c : cases) {
    std::filesystem::remove(log);
    if (c.origin) page(c.origin, c.keyTypeName);
    else local();
    EXPECT_EQ(request(), code::kPinWrong) << c.what;
    const std::string text = asked();
    for (const std::string& s : c.shown) {
      std::string escaped = s;  // spaces stay; the lines are joined by %0A
      EXPECT_NE(text.find(escaped), std::string::npos) << c.what << ": " << s << " in\n" << text;
    }
    if (!c.origin) EXPECT_EQ(text.find("Site:"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace softkey::test
