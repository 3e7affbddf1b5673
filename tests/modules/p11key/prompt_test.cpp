// The PIN asked of the person (Linux: pinentry, here the tests' scripted
// one) when no login is kept and no setting gives one; the setting wins.
#include "caller_context.h"
#include "module_fixture.h"
#include "p11key_status.h"

namespace p11key::test {
namespace {

constexpr const char* kSerial = "FAKE0001";

class PromptTest : public FakeTokenTest {
 protected:
  void SetUp() override {
    FakeTokenTest::SetUp();
    setEnv("FAKE_PINENTRY_LOG", promptLog.string().c_str());
  }
  void TearDown() override {
    if (module) local();
    setEnv("FAKE_PINENTRY_LOG", nullptr);
    setEnv("FAKE_PINENTRY_PIN", nullptr);
    FakeTokenTest::TearDown();
  }
  void page(const char* origin, const char* keyTypeName = nullptr) {
    const VtCallerContext c{sizeof(VtCallerContext), origin, keyTypeName, nullptr};
    EXPECT_EQ(fn<VtSetCallerContextFn>("VtSetCallerContext")(&c), 0);
  }
  void local() { EXPECT_EQ(fn<VtSetCallerContextFn>("VtSetCallerContext")(nullptr), 0); }
  int logins() {
    const std::string seen = calls();
    int n = 0;
    for (std::size_t at = seen.find("C_Login user"); at != std::string::npos; at = seen.find("C_Login user", at + 1))
      ++n;
    return n;
  }
  std::filesystem::path promptLog = dir.path() / "pinentry.log";
};

TEST_F(PromptTest, AnswersOfThePerson) {
  const struct {
    const char* what;
    const char* mode;
    const char* pin;
    int code;
    bool loggedIn;  // whether the token saw a login
  } cases[] = {
      {"the right PIN typed", "answer", "1234", code::kOk, true},
      {"a wrong PIN typed", "answer", "9999", code::kPin, true},
      // OK with nothing typed: no try spent, and no null PIN (the PIN pad's) sent.
      {"nothing typed", "answer", "", code::kPin, false},
      {"cancelled", "cancel", "", code::kPin, false},
      {"the prompt failing", "error", "", code::kPin, false},
      {"the prompt dying", "die", "", code::kPin, false},
  };
  for (const auto& c : cases) {
    fn<VtClearAllPinCacheFn>("clearAllPinCache")();
    std::filesystem::remove(library.string() + ".calls");
    std::filesystem::remove(promptLog);
    setEnv("FAKE_PINENTRY_MODE", c.mode);
    setEnv("FAKE_PINENTRY_PIN", c.pin);
    std::string request;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Asked;KEY=EC256", request), c.code) << c.what;
    EXPECT_EQ(calls().find("C_Login user") != std::string::npos, c.loggedIn) << c.what << ": " << calls();
    // The person is told which key and what for.
    const std::string asked = readAll(promptLog);
    EXPECT_NE(asked.find(kSerial), std::string::npos) << c.what << ": " << asked;
    EXPECT_NE(asked.find("CreatePKCS10"), std::string::npos) << c.what << ": " << asked;
  }
}

TEST_F(PromptTest, TheSettingWinsAndAKeptLoginAsksNothing) {
  setEnv("FAKE_PINENTRY_MODE", "answer");
  setEnv("FAKE_PINENTRY_PIN", "9999");
  setEnv("VARTOK_P11_PIN", "1234");
  std::string request;
  ASSERT_EQ(createPkcs10(kSerial, "CN=Setting", request), code::kOk);
  setEnv("VARTOK_P11_PIN", nullptr);
  ASSERT_EQ(createPkcs10(kSerial, "CN=Kept", request), code::kOk);
  EXPECT_FALSE(std::filesystem::exists(promptLog));
}

TEST_F(PromptTest, InitCardAsksForTheSecurityOfficersPin) {
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  EXPECT_EQ(initCard(kSerial, "4321"), code::kPin);
  EXPECT_EQ(calls().find("C_Login"), std::string::npos);  // cancelled: nothing else happened
  setEnv("FAKE_PINENTRY_MODE", "answer");
  setEnv("FAKE_PINENTRY_PIN", "");  // nothing typed: refused before the token sees it
  EXPECT_EQ(initCard(kSerial, "4321"), code::kPin);
  EXPECT_EQ(calls().find("C_InitToken"), std::string::npos) << calls();
  EXPECT_EQ(calls().find("C_Login"), std::string::npos);
  setEnv("FAKE_PINENTRY_PIN", "12345678");
  EXPECT_EQ(initCard(kSerial, "4321"), code::kOk);
  EXPECT_NE(readAll(promptLog).find("initCard"), std::string::npos);
}

// The token's login is the process's: it serves the origin that gave the
// PIN, and is ended before any other caller works on the token.
TEST_F(PromptTest, ALoginServesOnlyTheOriginThatMadeIt) {
  setEnv("FAKE_PINENTRY_PIN", "1234");
  const struct {
    const char* what;
    const char* origin;  // null: local code
    const char* mode;
    int code;
    int logins;  // so far
  } steps[] = {
      {"the bank logs in", "https://bank.example", "answer", code::kOk, 1},
      {"the bank again, logged in", "https://bank.example", "cancel", code::kOk, 1},
      {"another site in the same process is asked", "https://forum.bank.example", "cancel", code::kPin, 1},
      {"and logs in for itself", "https://forum.bank.example", "answer", code::kOk, 2},
      {"the bank's login ended with it", "https://bank.example", "cancel", code::kPin, 2},
      {"local code is asked too", nullptr, "answer", code::kOk, 3},
  };
  for (const auto& s : steps) {
    if (s.origin) page(s.origin);
    else local();
    setEnv("FAKE_PINENTRY_MODE", s.mode);
    std::string request;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Origin;KEY=EC256", request), s.code) << s.what;
    EXPECT_EQ(logins(), s.logins) << s.what << ": " << calls();
  }
  // A reading another page does needs no login, and gets none of local code's.
  page("https://bank.example");
  std::string dns;
  EXPECT_EQ(certDns(kSerial, dns), code::kOk);
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  local();
  std::string request;
  EXPECT_EQ(createPkcs10(kSerial, "CN=Asked again;KEY=EC256", request), code::kPin);
}

TEST_F(PromptTest, ThePinSettingsServeLocalCodeOnly) {
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  setEnv("VARTOK_P11_PIN", "1234");
  setEnv("VARTOK_P11_SO_PIN", "12345678");
  page("https://bank.example");
  std::string request;
  EXPECT_EQ(createPkcs10(kSerial, "CN=Page", request), code::kPin);
  EXPECT_EQ(initCard(kSerial, "4321"), code::kPin);
  EXPECT_EQ(calls().find("C_InitToken"), std::string::npos) << calls();
  local();
  EXPECT_EQ(createPkcs10(kSerial, "CN=Local", request), code::kOk);
  setEnv("VARTOK_P11_PIN", nullptr);
  setEnv("VARTOK_P11_SO_PIN", nullptr);
}

TEST_F(PromptTest, ThePromptNamesTheSiteTheKeyTypeAndTheTokensLabel) {
  settings("label=Alice token\n");
  setEnv("FAKE_PINENTRY_MODE", "cancel");
  const struct {
    const char* what;
    const char* origin;
    const char* keyTypeName;
    std::vector<std::string> shown;
  } cases[] = {
      {"a page", "https://bank.example", "Bank USB key",
       {"Site: https://bank.example", "Key: Bank USB key \"Alice token\" (FAKE0001)", "CreatePKCS10"}},
      {"a page, no key type name", "https://bank.example", nullptr,
       {"Site: https://bank.example", "Key: Vartok PKCS#11 key \"Alice token\" (FAKE0001)"}},
      {"local code", nullptr, nullptr, {"a program on this computer", "\"Alice token\""}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(promptLog);
    if (c.origin) page(c.origin, c.keyTypeName);
    else local();
    std::string request;
    EXPECT_EQ(createPkcs10(kSerial, "CN=Named", request), code::kPin) << c.what;
    const std::string asked = readAll(promptLog);
    for (const std::string& s : c.shown)
      EXPECT_NE(asked.find(s), std::string::npos) << c.what << ": " << s << " in\n" << asked;
  }
}

}  // namespace
}  // namespace p11key::test
