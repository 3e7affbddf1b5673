#include "pinentry_session.h"

#include "assuan.h"

namespace vtmod {
namespace {

enum class Outcome { Ok, Cancelled, Refused, Broken };

// Reads replies up to the OK or ERR that ends one command. Data lines are
// collected into `data` only when `data` is given; elsewhere they are
// unexpected and the conversation fails.
Outcome awaitEnd(LineChannel& channel, vt::SecretText* data) {
  vt::SecretText line;
  for (;;) {
    line.clear();
    if (!channel.readLine(line)) return Outcome::Broken;
    vt::SecretText scratch;
    const assuan::ReplyLine r = assuan::readReply(std::string_view(line.c_str(), line.size()),
                                                  data ? *data : scratch);
    switch (r.kind) {
      case assuan::Reply::Ok: return Outcome::Ok;
      case assuan::Reply::Error: return assuan::isCancel(r.errorCode) ? Outcome::Cancelled : Outcome::Refused;
      case assuan::Reply::Status:
      case assuan::Reply::Comment: break;
      case assuan::Reply::Data:
        if (!data) return Outcome::Broken;
        break;
      case assuan::Reply::Inquire:
      case assuan::Reply::Malformed: return Outcome::Broken;
    }
  }
}

bool command(LineChannel& channel, const std::string& verb, const std::string& argument) {
  const std::string line = argument.empty() ? verb : verb + " " + assuan::escape(argument);
  return channel.writeLine(line) && awaitEnd(channel, nullptr) == Outcome::Ok;
}

}  // namespace

PinAnswer runPinentrySession(LineChannel& channel, const PromptTexts& texts, PinUse use,
                             const std::vector<std::string>& options, vt::SecretText& pin) {
  pin.clear();
  if (awaitEnd(channel, nullptr) != Outcome::Ok) return PinAnswer::Unavailable;  // the greeting
  // Options a pinentry does not know are refused by it; they only help it
  // find a terminal, so their answer does not matter.
  for (const std::string& option : options) {
    if (!channel.writeLine("OPTION " + assuan::escape(option))) return PinAnswer::Unavailable;
    const Outcome answered = awaitEnd(channel, nullptr);
    if (answered != Outcome::Ok && answered != Outcome::Refused) return PinAnswer::Unavailable;
  }
  if (!command(channel, "SETTITLE", texts.title) || !command(channel, "SETDESC", texts.description) ||
      !command(channel, "SETPROMPT", texts.prompt) || !command(channel, "SETOK", texts.ok) ||
      !command(channel, "SETCANCEL", texts.cancel))
    return PinAnswer::Unavailable;
  if (use == PinUse::NewUser &&
      (!command(channel, "SETREPEAT", texts.repeat) || !command(channel, "SETREPEATERROR", texts.mismatch)))
    return PinAnswer::Unavailable;
  if (!channel.writeLine("GETPIN")) return PinAnswer::Unavailable;
  const Outcome got = awaitEnd(channel, &pin);
  if (got != Outcome::Ok) {
    pin.clear();
    return got == Outcome::Cancelled ? PinAnswer::Cancelled : PinAnswer::Unavailable;
  }
  channel.writeLine("BYE");  // a goodbye that goes unheard changes nothing
  return PinAnswer::Entered;
}

}  // namespace vtmod
