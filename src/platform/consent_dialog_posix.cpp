// The consent question on Linux: pinentry's CONFIRM with three buttons,
// through the program the PIN prompt uses: VARTOK_PINENTRY (an absolute
// path), else /usr/bin/pinentry (platform/pinentry_process.h).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/consent_dialog.h"
#include "platform/consent_pinentry.h"
#include "platform/consent_texts.h"
#include "platform/environment.h"
#include "platform/pinentry_process.h"

namespace vt {

namespace {

// An empty value counts as not set.
bool set(const char* name) { return !environmentSetting(name).empty(); }

class PinentryConsentDialog final : public ConsentDialog {
 public:
  // Goes through the conditions for showing a dialog in turn; the first that fails returns
  // Unavailable, and only runConsentConfirm can bring back an answer from the person.
  ConsentChoice ask(const ConsentQuestion& question, std::string& why) noexcept override {
    try {
      if (environmentSetting("VARTOK_CONSENT_DIALOG") == "off") {
        why = "the dialog is turned off (VARTOK_CONSENT_DIALOG=off)";
        return ConsentChoice::Unavailable;
      }
      // One of an X display, a Wayland display or a terminal on standard input is enough: with
      // both variables unset, a text session on a terminal still goes on to pinentry.
      if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && ::isatty(STDIN_FILENO) == 0) {
        why = "no display";
        return ConsentChoice::Unavailable;
      }
      const std::string setting = environmentSetting("VARTOK_PINENTRY");
      const std::unique_ptr<PinentryProcess> pinentry =
          PinentryProcess::start(setting.empty() ? kSystemPinentry : setting, why);
      if (!pinentry) return ConsentChoice::Unavailable;
      const ConsentTexts texts = consentTexts(question.origin, consentLanguageOf(pinentryMessagesLocale()));
      return runConsentConfirm(*pinentry, texts, pinentryTerminalOptions(), why);
    } catch (...) {
      // An exception leaving this noexcept method would terminate the process, so it becomes a
      // denial instead.
      why = "no memory";
      return ConsentChoice::Unavailable;
    }
  }
};

}  // namespace

ConsentDialog& systemConsentDialog() {
  // Built at the first call and shared by all callers, who must not delete it.
  static PinentryConsentDialog dialog;
  return dialog;
}

}  // namespace vt
