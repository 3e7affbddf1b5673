// What the PIN prompt says to the person, in English or Chinese: pure, so
// the texts of both prompts (pinentry, the Windows dialog) are one table.
#pragma once
#include <string>

#include "pin_prompt.h"

namespace vtmod {

enum class PromptLanguage { English, Chinese };

struct PromptTexts {
  std::string title;
  std::string description;  // who asks (the site), the key (type, label or media ID), the operation
  std::string prompt;       // the label beside the input
  std::string ok;
  std::string cancel;
  std::string repeat;       // the label of the second input for a new PIN
  std::string mismatch;     // when the two inputs of a new PIN differ
};

// UTF-8 texts. The media ID and the operation are shown as given: they come
// from the page, so the caller must not let them carry a PIN.
PromptTexts promptTexts(const PinQuestion& question, PromptLanguage language);

// A POSIX locale name ("zh_CN.UTF-8", "C") or a Windows UI language's
// primary language: Chinese for zh/LANG_CHINESE, English for the rest.
PromptLanguage languageOfLocale(const std::string& localeName);

}  // namespace vtmod
