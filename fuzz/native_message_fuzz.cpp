// The browser host's input: framed JSON requests from the extension, whatever
// bytes they are. What must hold: the host returns, reads no byte past its
// input, answers no more messages than it was sent, and every answer is one
// JSON object of at most 1 MiB with an integer id, ok, errorNo, and for a
// failure a number and a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostic_log.h"
#include "core/env.h"
#include "host/native/frame.h"
#include "host/native/session.h"
#include "platform/memory_registry.h"
#include "platform/module_loader.h"

using namespace vt;
using namespace vt::native;

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "native_message_fuzz: %s\n", what);
  std::abort();
}

class Input : public ByteSource {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t read(char* buf, std::size_t n) override {
    n = n < size_ - at_ ? n : size_ - at_;
    std::memcpy(buf, data_ + at_, n);
    at_ += n;
    return n;
  }
  std::size_t at() const { return at_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Checks each answer as it is written.
class Answers : public ByteSink {
 public:
  std::size_t count = 0;
  bool write(const char* buf, std::size_t n) override {
    require(n >= 4, "an answer has its length");
    uint32_t length;
    std::memcpy(&length, buf, 4);
    require(length == n - 4, "the length is the answer's");
    require(length <= kMaxMessageBytes, "no answer is over 1 MiB");
    nlohmann::json a = nlohmann::json::parse(buf + 4, buf + n, nullptr, false);
    require(a.is_object(), "an answer is a JSON object");
    require(a["id"].is_number_integer(), "an answer has the request's integer id");
    require(a["ok"].is_boolean(), "an answer says ok");
    require(a["errorNo"].is_number_integer(), "an answer has errorNo");
    if (a["ok"] == false) {
      require(a["error"]["number"].is_number_integer(), "a failure has a number");
      require(a["error"]["message"].is_string() && !a["error"]["message"].get<std::string>().empty(),
              "a failure has a message");
    }
    ++count;
    return true;
  }
};

class NoModules : public ModuleLoader {
 public:
  std::unique_ptr<LoadedModule> load(std::u16string_view) override { return nullptr; }
};

class Clock : public LogClock {
 public:
  LocalTime now() override { return LocalTime{2025, 1, 5, 14, 3, 9, 42}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryRegistry registry;  // no key types, no policy
  static NoModules modules;
  static Clock clock;
  static DiagnosticLog log("/nonexistent/vartok-fuzz/Ardel_TEV.log", clock);  // a folder that is never there
  static Env env{registry, modules, log};

  // The input as the stream a browser sends.
  {
    Session session(env, false);
    Input in(data, size);
    Answers out;
    serve(in, out, session);
    require(in.at() <= size, "nothing is read past the input");
    // Each frame takes at least its 4-byte length.
    require(out.count <= size / 4, "no more answers than messages");
  }
  // The input as one message body.
  {
    Session session(env, false);
    Frame f;
    f.status = FrameStatus::Message;
    f.body.append(reinterpret_cast<const char*>(data), size);
    if (auto a = session.answer(f)) {
      Answers check;
      std::string framed = encodeFrame(*a);
      check.write(framed.data(), framed.size());
    }
  }
  return 0;
}
