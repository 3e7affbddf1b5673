#include "codec/assuan_session.h"

namespace vt::assuan {
namespace {

// Takes data lines and forgets them: for replies where no data belongs,
// which end the step as broken anyway.
class NoData final : public DataSink {
 public:
  std::size_t size() const override { return 0; }
  void resize(std::size_t) override {}
  void push_back(char) override {}
};

// Reads replies up to the OK or ERR that ends one command.
Outcome awaitEnd(Peer& peer, Stage stage, DataSink* data) {
  NoData none;
  std::string_view line;
  for (;;) {
    if (!peer.readLine(line)) return {stage};
    const ReplyLine r = readReply(line, data ? *data : static_cast<DataSink&>(none));
    switch (r.kind) {
      case Reply::Ok: return {stage, Reply::Ok};
      case Reply::Error: return {stage, Reply::Error, r.errorCode};
      case Reply::Status:
      case Reply::Comment: break;
      case Reply::Data:
        if (!data) return {stage};
        break;
      case Reply::Inquire:
      case Reply::Malformed: return {stage};
    }
  }
}

}  // namespace

Outcome converse(Peer& peer, const Question& question, DataSink* answer) {
  Outcome end = awaitEnd(peer, Stage::Greeting, nullptr);
  if (end.reply != Reply::Ok) return end;
  for (const std::string& option : question.options) {
    if (!peer.writeLine("OPTION " + escape(option))) return {Stage::Option};
    // A pinentry refuses the options it does not know; they only help it
    // find a terminal, so a refusal changes nothing.
    end = awaitEnd(peer, Stage::Option, nullptr);
    if (end.reply == Reply::Malformed) return end;
  }
  for (const Setting& s : question.settings) {
    const std::string line = s.text.empty() ? std::string(s.verb) : std::string(s.verb) + " " + escape(s.text);
    if (!peer.writeLine(line)) return {Stage::Setting};
    end = awaitEnd(peer, Stage::Setting, nullptr);
    if (end.reply != Reply::Ok) return end;
  }
  if (!peer.writeLine(question.verb)) return {Stage::Asking};
  return awaitEnd(peer, Stage::Answer, answer);
}

}  // namespace vt::assuan
