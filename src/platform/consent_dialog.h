// The question a page's first call puts to the person: "<site> wants to use
// your certificate keys", with Allow once, Always allow this site and Deny.
// Windows: a dialog of the control's own, owned by the browser's window.
// Linux: pinentry's CONFIRM with three buttons (the PIN prompt's program).
#pragma once
#include <string>

namespace vt {

enum class ConsentChoice {
  Once,         // Allow once
  Always,       // Always allow this site
  Deny,         // Deny, or the window closed
  Unavailable,  // no dialog could be shown: a denial, with its reason
};

struct ConsentQuestion {
  std::string origin;          // UTF-8 serialised origin, shown exactly
  void* ownerWindow = nullptr;  // Windows: the HWND to own the dialog; null for none
};

class ConsentDialog {
 public:
  virtual ~ConsentDialog() = default;
  // Blocks until the person answers. For Unavailable, `why` says what was
  // missing ("no display", "no pinentry program at /usr/bin/pinentry").
  virtual ConsentChoice ask(const ConsentQuestion& question, std::string& why) noexcept = 0;
};

// This system's dialog. VARTOK_CONSENT_DIALOG=off makes it unavailable (a
// denial): for test runs with no one to answer; it can never allow anything.
ConsentDialog& systemConsentDialog();

}  // namespace vt
