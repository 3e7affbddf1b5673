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

class LineChannel {
 public:
  virtual ~LineChannel() = default;
  // One command line; the LF is added here. False when the peer is gone.
  virtual bool writeLine(std::string_view line) = 0;
  // The next line without its LF, into wiping memory (a data line carries
  // the PIN). False at end of input, on a timeout, or a line over the limit.
  virtual bool readLine(vt::SecretText& line) = 0;
};

// `options` are extra "OPTION name=value" settings (ttyname and the like).
// Entered: `pin` holds the PIN; Cancelled: the person pressed Cancel (or
// closed the window); Unavailable: anything else, with `pin` empty.
PinAnswer runPinentrySession(vt::assuan::Peer& peer, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin);
// The same over a channel of whole lines.
PinAnswer runPinentrySession(LineChannel& channel, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin);

}  // namespace vtmod
