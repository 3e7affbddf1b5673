#include "pinentry_session.h"

namespace vtmod {

PinAnswer runPinentrySession(vt::assuan::Peer& peer, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin) {
  namespace assuan = vt::assuan;
  pin.clear();
  assuan::Question question{options,
                            {{"SETTITLE", texts.title},
                             {"SETDESC", texts.description},
                             {"SETPROMPT", texts.prompt},
                             {"SETOK", texts.ok},
                             {"SETCANCEL", texts.cancel}},
                            "GETPIN"};
  if (use == PinUse::NewUser) {
    question.settings.push_back({"SETREPEAT", texts.repeat});
    question.settings.push_back({"SETREPEATERROR", texts.mismatch});
  }
  assuan::DataInto<vt::SecretText> into(pin);
  const assuan::Outcome end = assuan::converse(peer, question, &into);
  if (end.stage == assuan::Stage::Answer && end.reply == assuan::Reply::Ok) {
    peer.writeLine("BYE");  // a goodbye that goes unheard changes nothing
    return PinAnswer::Entered;
  }
  pin.clear();
  const bool cancelled =
      end.stage == assuan::Stage::Answer && end.reply == assuan::Reply::Error && assuan::isCancel(end.errorCode);
  return cancelled ? PinAnswer::Cancelled : PinAnswer::Unavailable;
}

PinAnswer runPinentrySession(LineChannel& channel, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin) {
  vt::assuan::LinePeer<vt::SecretText> peer(channel);
  return runPinentrySession(peer, texts, use, options, pin);
}

}  // namespace vtmod
