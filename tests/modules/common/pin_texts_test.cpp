// The prompt's sentences, word for word, in both languages: who asks (a
// site, or local code), the key type and the key's label or media ID, each
// PIN use, and inputs that look like the texts' own placeholders or lines.
#include <gtest/gtest.h>

#include <utility>

#include "pin_texts.h"

namespace vtmod {
namespace {

TEST(PromptTexts, DescriptionsInEachLanguageForEachUse) {
  const struct {
    PinQuestion question;
    const char* english;
    const char* chinese;
  } cases[] = {
      {{"SN-1", "CreatePKCS10", PinUse::User},
       "Asked by: a program on this computer\nKey: \"SN-1\"\nEnter the user PIN for: CreatePKCS10.",
       "请求方：本机程序\nUSB Key：\"SN-1\"\n请输入用户PIN码，用于操作：CreatePKCS10。"},
      {{"SN-1", "InitCard", PinUse::SecurityOfficer},
       "Asked by: a program on this computer\nKey: \"SN-1\"\nEnter the security officer PIN (SO PIN) for: InitCard.",
       "请求方：本机程序\nUSB Key：\"SN-1\"\n请输入管理员PIN码（SO PIN），用于操作：InitCard。"},
      {{"SN-1", "InitCard", PinUse::NewUser},
       "Asked by: a program on this computer\nKey: \"SN-1\"\nEnter a new user PIN for: InitCard.",
       "请求方：本机程序\nUSB Key：\"SN-1\"\n请输入新的用户PIN码，用于操作：InitCard。"},
      {{"", "getAllCertDN", PinUse::User},
       "Asked by: a program on this computer\nKey: \nEnter the user PIN for: getAllCertDN.",
       "请求方：本机程序\nUSB Key：\n请输入用户PIN码，用于操作：getAllCertDN。"},
      // The site, the key type and the token's label, with the media ID beside the label.
      {{"SN-1", "CreatePKCS10", PinUse::User, "https://bank.example", "Bank USB key", "Alice's token"},
       "Site: https://bank.example\nKey: Bank USB key \"Alice's token\" (SN-1)\nEnter the user PIN for: CreatePKCS10.",
       "网站：https://bank.example\nUSB Key：Bank USB key \"Alice's token\" (SN-1)\n请输入用户PIN码，用于操作：CreatePKCS10。"},
      // No label: the media ID names the key; a label equal to it is not shown twice.
      {{"SN-1", "WritePKCS7", PinUse::User, "https://forum.bank.example:8443", "Vartok soft key"},
       "Site: https://forum.bank.example:8443\nKey: Vartok soft key \"SN-1\"\nEnter the user PIN for: WritePKCS7.",
       "网站：https://forum.bank.example:8443\nUSB Key：Vartok soft key \"SN-1\"\n请输入用户PIN码，用于操作：WritePKCS7。"},
      {{"SN-1", "initCard", PinUse::SecurityOfficer, "https://bank.example", "P11", "SN-1"},
       "Site: https://bank.example\nKey: P11 \"SN-1\"\nEnter the security officer PIN (SO PIN) for: initCard.",
       "网站：https://bank.example\nUSB Key：P11 \"SN-1\"\n请输入管理员PIN码（SO PIN），用于操作：initCard。"},
      // A page whose origin nobody could name is still a page, never this computer.
      {{"SN-1", "CreatePKCS10", PinUse::User, ""},
       "Site: \nKey: \"SN-1\"\nEnter the user PIN for: CreatePKCS10.",
       "网站：\nUSB Key：\"SN-1\"\n请输入用户PIN码，用于操作：CreatePKCS10。"},
      // A line break in a text from outside cannot start a line of ours.
      {{"SN-1", "x", PinUse::User, "https://a.example\nSite: https://bank.example", "T\r", "L\n"},
       "Site: https://a.example?Site: https://bank.example\nKey: T? \"L?\" (SN-1)\nEnter the user PIN for: x.",
       "网站：https://a.example?Site: https://bank.example\nUSB Key：T? \"L?\" (SN-1)\n请输入用户PIN码，用于操作：x。"},
      // What the page gave is shown as given, never read for placeholders.
      {{"{who}{id}", "{key}{operation}", PinUse::User, "{origin}", "{type}{name}"},
       "Site: {origin}\nKey: {type}{name} \"{who}{id}\"\nEnter the user PIN for: {key}{operation}.",
       "网站：{origin}\nUSB Key：{type}{name} \"{who}{id}\"\n请输入用户PIN码，用于操作：{key}{operation}。"},
      {{"{operation}", "{who}", PinUse::User},
       "Asked by: a program on this computer\nKey: \"{operation}\"\nEnter the user PIN for: {who}.",
       "请求方：本机程序\nUSB Key：\"{operation}\"\n请输入用户PIN码，用于操作：{who}。"},
  };
  for (const auto& c : cases) {
    for (const auto& [language, want] : {std::pair{PromptLanguage::English, c.english},
                                         std::pair{PromptLanguage::Chinese, c.chinese}}) {
      SCOPED_TRACE(want);
      EXPECT_EQ(promptTexts(c.question, language).description, want);
    }
  }
}

TEST(PromptTexts, LabelsInEachLanguage) {
  const PromptTexts en = promptTexts({"SN-1", "x", PinUse::User}, PromptLanguage::English);
  const PromptTexts zh = promptTexts({"SN-1", "x", PinUse::User}, PromptLanguage::Chinese);
  const struct {
    const char* name;
    const std::string& english;
    const char* englishWant;
    const std::string& chinese;
    const char* chineseWant;
  } cases[] = {
      {"title", en.title, "Vartok", zh.title, "Vartok"},
      {"prompt", en.prompt, "PIN:", zh.prompt, "PIN码："},
      {"ok", en.ok, "OK", zh.ok, "确定"},
      {"cancel", en.cancel, "Cancel", zh.cancel, "取消"},
      {"repeat", en.repeat, "Repeat:", zh.repeat, "再次输入："},
      {"mismatch", en.mismatch, "The two PINs differ.", zh.mismatch, "两次输入的PIN码不一致。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.english, c.englishWant);
    EXPECT_EQ(c.chinese, c.chineseWant);
  }
}

}  // namespace
}  // namespace vtmod
