// The consent question spoken to pinentry: the conversation over a scripted
// channel (everywhere), and on Linux the real dialog code against a
// scripted pinentry program.
#include <gtest/gtest.h>

#include <deque>

#include "platform/consent_pinentry.h"
#include "platform/consent_texts.h"

namespace vt {
namespace {

// Answers each command with the next reply of its script ("OK" when out).
class ScriptedChannel : public AssuanChannel {
 public:
  explicit ScriptedChannel(std::deque<std::string> replies) : replies_(std::move(replies)) {}
  bool writeLine(std::string_view line) override {
    written.emplace_back(line);
    return true;
  }
  bool readLine(std::string& line) override {
    if (replies_.empty()) return false;
    line = replies_.front();
    replies_.pop_front();
    return true;
  }
  std::vector<std::string> written;

 private:
  std::deque<std::string> replies_;
};

std::deque<std::string> okTimes(int n, std::deque<std::string> tail) {
  std::deque<std::string> d(static_cast<std::size_t>(n), "OK");
  for (auto& t : tail) d.push_back(t);
  return d;
}

TEST(ConsentConfirm, EachButtonIsItsAnswerAndAnythingElseIsNoAnswer) {
  struct Case {
    const char* name;
    std::deque<std::string> replies;  // greeting, five texts, then CONFIRM's
    ConsentChoice choice;
  };
  const Case cases[] = {
      {"OK: Allow once", okTimes(6, {"OK"}), ConsentChoice::Once},
      {"NOTOK: Always allow", okTimes(6, {"ERR 83886194 Not confirmed <Pinentry>"}), ConsentChoice::Always},
      {"Cancel or closed: Deny", okTimes(6, {"ERR 83886179 Operation cancelled <Pinentry>"}), ConsentChoice::Deny},
      {"status lines before the answer", okTimes(6, {"S PASSPHRASE_INFO x", "# c", "OK"}), ConsentChoice::Once},
      {"another error: no display", okTimes(6, {"ERR 83918950 Inappropriate ioctl for device"}),
       ConsentChoice::Unavailable},
      {"a malformed error is no answer", okTimes(6, {"ERR x"}), ConsentChoice::Unavailable},
      {"data is no answer", okTimes(6, {"D yes", "OK"}), ConsentChoice::Unavailable},
      {"gone before answering", okTimes(6, {}), ConsentChoice::Unavailable},
      {"no greeting", {"ERR 1 no"}, ConsentChoice::Unavailable},
      {"a text refused", okTimes(3, {"ERR 275 Unknown command"}), ConsentChoice::Unavailable},
  };
  const ConsentTexts texts = consentTexts("https://bank.example", ConsentLanguage::English);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedChannel channel(c.replies);
    std::string why;
    EXPECT_EQ(runConsentConfirm(channel, texts, {}, why), c.choice);
    EXPECT_EQ(why.empty(), c.choice != ConsentChoice::Unavailable) << why;
  }
}

TEST(ConsentConfirm, SaysWhichSiteAsksWithThreeButtons) {
  ScriptedChannel channel(okTimes(8, {}));  // greeting, option, five texts, CONFIRM
  std::string why;
  const ConsentTexts texts = consentTexts("https://bank.example:8443", ConsentLanguage::English);
  ASSERT_EQ(runConsentConfirm(channel, texts, {"ttyname=/dev/pts/1"}, why), ConsentChoice::Once);
  EXPECT_EQ(channel.written, (std::vector<std::string>{
                                 "OPTION ttyname=/dev/pts/1",
                                 "SETTITLE Vartok",
                                 "SETDESC https://bank.example:8443 wants to use your certificate keys",
                                 "SETOK Allow once",
                                 "SETNOTOK Always allow this site",
                                 "SETCANCEL Deny",
                                 "CONFIRM",
                                 "BYE",
                             }));
}

TEST(ConsentTexts, EnglishAndChineseNameTheSiteExactly) {
  struct Case {
    ConsentLanguage language;
    const char* question;
    const char* once;
    const char* always;
    const char* deny;
  };
  const Case cases[] = {
      {ConsentLanguage::English, "https://bank.example wants to use your certificate keys", "Allow once",
       "Always allow this site", "Deny"},
      {ConsentLanguage::Chinese, "https://bank.example 想要使用您的证书密钥", "仅允许这一次", "始终允许此网站", "拒绝"},
  };
  for (const Case& c : cases) {
    const ConsentTexts t = consentTexts("https://bank.example", c.language);
    EXPECT_EQ(t.question, c.question);
    EXPECT_EQ(t.once, c.once);
    EXPECT_EQ(t.always, c.always);
    EXPECT_EQ(t.deny, c.deny);
  }
  EXPECT_EQ(consentLanguageOf("zh_CN.UTF-8"), ConsentLanguage::Chinese);
  EXPECT_EQ(consentLanguageOf("zh-TW"), ConsentLanguage::Chinese);
  EXPECT_EQ(consentLanguageOf("C"), ConsentLanguage::English);
  EXPECT_EQ(consentLanguageOf(""), ConsentLanguage::English);
  // A line break in a site could start a command of its own: escaped.
  ScriptedChannel channel(okTimes(7, {}));
  std::string why;
  runConsentConfirm(channel, consentTexts("https://a.example\nCONFIRM", ConsentLanguage::English), {}, why);
  EXPECT_EQ(channel.written[1], "SETDESC https://a.example%0ACONFIRM wants to use your certificate keys");
}

}  // namespace
}  // namespace vt
