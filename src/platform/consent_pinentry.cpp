#include "platform/consent_pinentry.h"

#include "codec/assuan.h"

namespace vt {

namespace {

// gpg-error's GPG_ERR_NOT_CONFIRMED: pinentry's answer for the NOTOK button.
constexpr uint32_t kNotConfirmed = 114;

struct End {
  assuan::Reply kind = assuan::Reply::Malformed;
  uint32_t code = 0;
};

// Replies up to the OK or ERR that ends one command; anything unexpected
// (data, an inquiry, a broken line) ends it as Malformed.
End awaitEnd(AssuanChannel& channel) {
  std::string line;
  for (;;) {
    line.clear();
    if (!channel.readLine(line)) return {};
    std::string data;
    const assuan::ReplyLine r = assuan::readReply(line, data);
    switch (r.kind) {
      case assuan::Reply::Ok: return {assuan::Reply::Ok, 0};
      case assuan::Reply::Error: return {assuan::Reply::Error, r.errorCode};
      case assuan::Reply::Status:
      case assuan::Reply::Comment: break;
      default: return {};
    }
  }
}

bool command(AssuanChannel& channel, const char* verb, const std::string& argument) {
  return channel.writeLine(std::string(verb) + " " + assuan::escape(argument)) &&
         awaitEnd(channel).kind == assuan::Reply::Ok;
}

}  // namespace

ConsentChoice runConsentConfirm(AssuanChannel& channel, const ConsentTexts& texts,
                                const std::vector<std::string>& options, std::string& why) {
  if (awaitEnd(channel).kind != assuan::Reply::Ok) {
    why = "pinentry did not greet";
    return ConsentChoice::Unavailable;
  }
  for (const std::string& option : options) {
    // An option a pinentry does not know it refuses; that changes nothing.
    if (!channel.writeLine("OPTION " + assuan::escape(option)) ||
        awaitEnd(channel).kind == assuan::Reply::Malformed) {
      why = "pinentry broke off";
      return ConsentChoice::Unavailable;
    }
  }
  if (!command(channel, "SETTITLE", texts.title) || !command(channel, "SETDESC", texts.question) ||
      !command(channel, "SETOK", texts.once) || !command(channel, "SETNOTOK", texts.always) ||
      !command(channel, "SETCANCEL", texts.deny)) {
    why = "pinentry refused the question's texts";
    return ConsentChoice::Unavailable;
  }
  if (!channel.writeLine("CONFIRM")) {
    why = "pinentry broke off";
    return ConsentChoice::Unavailable;
  }
  const End answer = awaitEnd(channel);
  ConsentChoice choice = ConsentChoice::Unavailable;
  if (answer.kind == assuan::Reply::Ok) choice = ConsentChoice::Once;
  else if (answer.kind == assuan::Reply::Error && (answer.code & 0xffffu) == kNotConfirmed) choice = ConsentChoice::Always;
  else if (answer.kind == assuan::Reply::Error && assuan::isCancel(answer.code)) choice = ConsentChoice::Deny;
  else if (answer.kind == assuan::Reply::Error) why = "pinentry could not show it (error " + std::to_string(answer.code) + ")";
  else why = "pinentry gave no answer";
  if (choice != ConsentChoice::Unavailable) channel.writeLine("BYE");
  return choice;
}

}  // namespace vt
