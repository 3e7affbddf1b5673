// One conversation with a pinentry program over Assuan: its greeting, the
// options, the texts, the one question (GETPIN, CONFIRM) and its answer.
// Pure: the peer is injected. The PIN prompt and the consent question each
// say what the outcome means to them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/assuan.h"

namespace vt::assuan {

class Peer {
 public:
  virtual ~Peer() = default;
  // One command line; the LF is added by the peer. False when it is gone.
  virtual bool writeLine(std::string_view line) = 0;
  // The next line without its LF, valid until the next call. False at end
  // of input, on a timeout, or a line over the limit.
  virtual bool readLine(std::string_view& line) = 0;
};

// Where the answer's data lines go: a std::string, or a wiping SecretText
// for a PIN (DataInto).
class DataSink {
 public:
  virtual ~DataSink() = default;
  virtual std::size_t size() const = 0;
  virtual void resize(std::size_t n) = 0;
  virtual void push_back(char c) = 0;
};

template <class Data>
class DataInto final : public DataSink {
 public:
  explicit DataInto(Data& data) : data_(data) {}
  std::size_t size() const override { return data_.size(); }
  void resize(std::size_t n) override { data_.resize(n); }
  void push_back(char c) override { data_.push_back(c); }

 private:
  Data& data_;
};

struct Setting {
  const char* verb;       // e.g. "SETTITLE"
  std::string_view text;  // escaped here; empty: the verb alone
};

struct Question {
  std::vector<std::string> options;  // "name=value": refusals change nothing
  std::vector<Setting> settings;     // each must be answered OK
  const char* verb;                  // "GETPIN", "CONFIRM"
};

// Where the conversation stopped, and how the step there ended.
enum class Stage {
  Greeting,  // the program did not greet with OK
  Option,    // an option could not be sent or its answer was broken
  Setting,   // a text was not taken
  Asking,    // the question could not be sent
  Answer,    // the question was answered: `reply` says how
};

struct Outcome {
  Stage stage = Stage::Greeting;
  // Ok, Error (with `errorCode`), or Malformed for anything broken: no
  // line, a bad line, data or an inquiry where none belongs.
  Reply reply = Reply::Malformed;
  uint32_t errorCode = 0;
};

// A channel that reads each whole line into a string of its own kind: a
// std::string, or a wiping SecretText where a PIN may pass (a scripted
// pinentry in the tests is one).
template <class Line>
class LineChannel {
 public:
  virtual ~LineChannel() = default;
  // One command line; the LF is added here. False when the peer is gone.
  virtual bool writeLine(std::string_view line) = 0;
  // The next line without its LF. False at end of input, on a timeout, or
  // a line over the limit.
  virtual bool readLine(Line& line) = 0;
};

// A Peer over such a channel.
template <class Line>
class LinePeer final : public Peer {
 public:
  explicit LinePeer(LineChannel<Line>& channel) : channel_(channel) {}
  bool writeLine(std::string_view line) override { return channel_.writeLine(line); }
  bool readLine(std::string_view& line) override {
    line_.clear();
    if (!channel_.readLine(line_)) return false;
    line = std::string_view(line_.data(), line_.size());
    return true;
  }

 private:
  LineChannel<Line>& channel_;
  Line line_;
};

// `answer` takes the answer's data lines (null: data there is broken).
// Sends no BYE: whether to say goodbye is the caller's.
Outcome converse(Peer& peer, const Question& question, DataSink* answer);

}  // namespace vt::assuan
