// The PIN prompt on Linux: the pinentry program named by VARTOK_PINENTRY
// (an absolute path), else the system's /usr/bin/pinentry
// (platform/pinentry_process.h, which the consent question uses too).
#include "environment.h"
#include "pin_prompt.h"
#include "pin_texts.h"
#include "pinentry_session.h"
#include "platform/pinentry_process.h"

namespace vtmod {

PinAnswer askPin(const PinQuestion& question, vt::SecretText& pin) noexcept {
  try {
    pin.clear();
    std::string why;
    const std::unique_ptr<vt::PinentryProcess> pinentry =
        vt::PinentryProcess::start(os::environmentText("VARTOK_PINENTRY").value_or(vt::kSystemPinentry), why);
    if (!pinentry) return PinAnswer::Unavailable;
    const PromptTexts texts = promptTexts(question, languageOfLocale(vt::pinentryMessagesLocale()));
    return runPinentrySession(*pinentry, texts, question.use, vt::pinentryTerminalOptions(), pin);
  } catch (...) {
    pin.clear();
    return PinAnswer::Unavailable;
  }
}

}  // namespace vtmod
