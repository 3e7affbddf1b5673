#include "platform/consent_pinentry.h"

namespace vt {

namespace {

// gpg-error's GPG_ERR_NOT_CONFIRMED: pinentry's answer for the NOTOK button.
constexpr uint32_t kNotConfirmed = 114;

}  // namespace

ConsentChoice runConsentConfirm(assuan::Peer& peer, const ConsentTexts& texts,
                                const std::vector<std::string>& options, std::string& why) {
  const assuan::Question question{options,
                                  {{"SETTITLE", texts.title},
                                   {"SETDESC", texts.question},
                                   {"SETOK", texts.once},
                                   {"SETNOTOK", texts.always},
                                   {"SETCANCEL", texts.deny}},
                                  "CONFIRM"};
  const assuan::Outcome end = assuan::converse(peer, question, nullptr);
  switch (end.stage) {
    case assuan::Stage::Greeting: why = "pinentry did not greet"; return ConsentChoice::Unavailable;
    case assuan::Stage::Option:
    case assuan::Stage::Asking: why = "pinentry broke off"; return ConsentChoice::Unavailable;
    case assuan::Stage::Setting: why = "pinentry refused the question's texts"; return ConsentChoice::Unavailable;
    case assuan::Stage::Answer: break;
  }
  ConsentChoice choice = ConsentChoice::Unavailable;
  if (end.reply == assuan::Reply::Ok) choice = ConsentChoice::Once;
  else if (end.reply == assuan::Reply::Error && (end.errorCode & 0xffffu) == kNotConfirmed) choice = ConsentChoice::Always;
  else if (end.reply == assuan::Reply::Error && assuan::isCancel(end.errorCode)) choice = ConsentChoice::Deny;
  else if (end.reply == assuan::Reply::Error) why = "pinentry could not show it (error " + std::to_string(end.errorCode) + ")";
  else why = "pinentry gave no answer";
  if (choice != ConsentChoice::Unavailable) peer.writeLine("BYE");
  return choice;
}

ConsentChoice runConsentConfirm(AssuanChannel& channel, const ConsentTexts& texts,
                                const std::vector<std::string>& options, std::string& why) {
  assuan::LinePeer<std::string> peer(channel);
  return runConsentConfirm(peer, texts, options, why);
}

}  // namespace vt
