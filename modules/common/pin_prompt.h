// Asking the person for a PIN when a module needs one and has none cached:
// pinentry (Assuan) on Linux, a modal dialog of the module's own on Windows.
#pragma once
#include <optional>
#include <string>

#include "platform/secret.h"

namespace vtmod {

enum class PinUse {
  User,             // log in to the key
  SecurityOfficer,  // the key's security officer (re-initialising a token)
  NewUser,          // a new user PIN (asked twice, must match)
};

struct PinQuestion {
  std::string mediaId;    // the key's media ID, shown to the person
  std::string operation;  // what the PIN is for, e.g. "CreatePKCS10"
  PinUse use = PinUse::User;
  // Who asks: the page's origin, or nothing for local code.
  std::optional<std::string> origin;
  std::string keyTypeName;  // the key type as the control names it, else the module's own name
  std::string label;        // the token's label; empty: the media ID names the key
  void* ownerWindow = nullptr;  // Windows: the window the dialog belongs to (none: null)
};

enum class PinAnswer {
  Entered,      // `pin` holds what the person typed
  Cancelled,    // the person said no: the caller gives its "no PIN" code
  Unavailable,  // no prompt could be shown (no program, no desktop, error)
};

// Never throws; never logs or shows the PIN.
PinAnswer askPin(const PinQuestion& question, vt::SecretText& pin) noexcept;

}  // namespace vtmod
