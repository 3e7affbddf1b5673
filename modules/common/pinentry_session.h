// The PIN prompt as a pinentry conversation (codec/assuan_session.h):
// greeting, texts, GETPIN, BYE. The peer is injected, so the conversation
// is tested without a process.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "codec/assuan_session.h"
#include "pin_prompt.h"
#include "pin_texts.h"
#include "platform/secret.h"

namespace vtmod {

// A channel of whole lines, read into wiping memory (a data line carries
// the PIN).
using LineChannel = vt::assuan::LineChannel<vt::SecretText>;

// `options` are extra "OPTION name=value" settings (ttyname and the like).
// Entered: `pin` holds the PIN; Cancelled: the person pressed Cancel (or
// closed the window); Unavailable: anything else, with `pin` empty.
PinAnswer runPinentrySession(vt::assuan::Peer& peer, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin);
// The same over a channel of whole lines.
PinAnswer runPinentrySession(LineChannel& channel, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin);

}  // namespace vtmod
