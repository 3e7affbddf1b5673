// The consent question as a pinentry conversation: the texts, then CONFIRM
// with three buttons: OK "Allow once" (the default), NOTOK "Always allow
// this site", CANCEL "Deny" (closing the window denies too), spoken as
// codec/assuan_session.h has it. Pure: the peer is injected, so the
// conversation is tested without a process.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "codec/assuan_session.h"
#include "platform/consent_dialog.h"
#include "platform/consent_texts.h"

namespace vt {

using AssuanChannel = assuan::LineChannel<std::string>;

// `options` are extra "OPTION name=value" settings (ttyname and the like).
// Any answer but OK, "not confirmed" and "cancelled" (a broken line, an
// error of the program's own) is Unavailable, with `why` saying what.
ConsentChoice runConsentConfirm(assuan::Peer& peer, const ConsentTexts& texts,
                                const std::vector<std::string>& options, std::string& why);
// The same over a channel of whole lines.
ConsentChoice runConsentConfirm(AssuanChannel& channel, const ConsentTexts& texts,
                                const std::vector<std::string>& options, std::string& why);

}  // namespace vt
