// What the consent question says, in English or Chinese (as the PIN
// prompts): pure, one table for the Windows dialog and pinentry.
#pragma once
#include <string>
#include <string_view>

namespace vt {

enum class ConsentLanguage { English, Chinese };

struct ConsentTexts {
  std::string title;
  std::string question;  // names the site exactly as given
  std::string once;
  std::string always;
  std::string deny;
};

ConsentTexts consentTexts(std::string_view origin, ConsentLanguage language);

// A POSIX locale name ("zh_CN.UTF-8") or a Windows language tag ("zh-CN"):
// Chinese for zh, English for the rest.
ConsentLanguage consentLanguageOf(std::string_view localeName);

}  // namespace vt
