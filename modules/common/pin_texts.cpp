#include "pin_texts.h"

namespace vtmod {

PromptTexts promptTexts(const PinQuestion& q, PromptLanguage language) {
  PromptTexts t;
  // A media ID can be empty (a walk over all keys): the sentence then names
  // no key rather than showing empty quotes.
  const bool named = !q.mediaId.empty();
  if (language == PromptLanguage::Chinese) {
    t.title = "Vartok";
    std::string who;
    switch (q.use) {
      case PinUse::User: who = "用户PIN码"; break;
      case PinUse::SecurityOfficer: who = "管理员PIN码（SO PIN）"; break;
      case PinUse::NewUser: who = "新的用户PIN码"; break;
    }
    t.description = "请输入" + (named ? "USB Key \"" + q.mediaId + "\" 的" : std::string()) + who +
                    "，用于操作：" + q.operation + "。";
    t.prompt = "PIN码：";
    t.ok = "确定";
    t.cancel = "取消";
    t.repeat = "再次输入：";
    t.mismatch = "两次输入的PIN码不一致。";
  } else {
    t.title = "Vartok";
    std::string who;
    switch (q.use) {
      case PinUse::User: who = "the user PIN"; break;
      case PinUse::SecurityOfficer: who = "the security officer PIN (SO PIN)"; break;
      case PinUse::NewUser: who = "a new user PIN"; break;
    }
    t.description = "Enter " + who + (named ? " of the key \"" + q.mediaId + "\"" : std::string()) +
                    " for: " + q.operation + ".";
    t.prompt = "PIN:";
    t.ok = "OK";
    t.cancel = "Cancel";
    t.repeat = "Repeat:";
    t.mismatch = "The two PINs differ.";
  }
  return t;
}

PromptLanguage languageOfLocale(const std::string& name) {
  return name.rfind("zh", 0) == 0 ? PromptLanguage::Chinese : PromptLanguage::English;
}

}  // namespace vtmod
