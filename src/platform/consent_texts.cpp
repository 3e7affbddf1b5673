#include "platform/consent_texts.h"

namespace vt {

ConsentTexts consentTexts(std::string_view origin, ConsentLanguage language) {
  ConsentTexts t;
  t.title = "Vartok";
  // The site first and whole, so that a long one cannot push the
  // sentence's meaning out of view.
  if (language == ConsentLanguage::Chinese) {
    t.question = std::string(origin) + " 想要使用您的证书密钥";
    t.once = "仅允许这一次";
    t.always = "始终允许此网站";
    t.deny = "拒绝";
  } else {
    t.question = std::string(origin) + " wants to use your certificate keys";
    t.once = "Allow once";
    t.always = "Always allow this site";
    t.deny = "Deny";
  }
  return t;
}

ConsentLanguage consentLanguageOf(std::string_view name) {
  return name.substr(0, 2) == "zh" ? ConsentLanguage::Chinese : ConsentLanguage::English;
}

}  // namespace vt
