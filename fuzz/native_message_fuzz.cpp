// The browser host's input: JSON requests in wire messages from the
// extension, whatever bytes they are. What must hold: the host returns,
// reads no byte past its input, answers no more messages than it was sent,
// and every answer is one JSON object of at most 1 MiB with an integer id,
// ok, errorNo, and for a failure a number and a message. The origin of the
// seeds is allowed, so that requests reach the member table and the
// arguments' conversion.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostic_log.h"
#include "core/env.h"
#include "fuzz_support.h"
#include "host/native/wire_message.h"
#include "host/native/session.h"
#include "platform/memory_registry.h"

using namespace vt;
using namespace vt::native;

namespace {

using fuzz::check;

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
    check(n >= 4, "an answer has its length");
    uint32_t length;
    std::memcpy(&length, buf, 4);
    check(length == n - 4, "the length is the answer's");
    check(length <= kMaxMessageBytes, "no answer is over 1 MiB");
    nlohmann::json a = nlohmann::json::parse(buf + 4, buf + n, nullptr, false);
    check(a.is_object(), "an answer is a JSON object");
    check(a["id"].is_number_integer(), "an answer has the request's integer id");
    check(a["ok"].is_boolean(), "an answer says ok");
    check(a["errorNo"].is_number_integer(), "an answer has errorNo");
    if (a["ok"] == false) {
      check(a["error"]["number"].is_number_integer(), "a failure has a number");
      check(a["error"]["message"].is_string() && !a["error"]["message"].get<std::string>().empty(),
              "a failure has a message");
    }
    ++count;
    return true;
  }
};

// No key types; the one origin the seeds use is allowed.
MemoryRegistry& allowingRegistry() {
  static MemoryRegistry registry;
  static const bool once = [] {
    static constexpr char16_t kOrigins[] = u"https://bank.example\0";  // and the list's closing NUL
    std::unique_ptr<RegKey> key;
    check(registry.createKey(Hive::LocalMachine, u"SOFTWARE\\Orvane\\VartokPolicy", RegAccess::ReadWrite, key) ==
                  kRegOk &&
              key->setValue(u"AllowedOrigins", RegType::MultiSz, kOrigins, sizeof kOrigins) == kRegOk,
          "the origin policy is set");
    return true;
  }();
  (void)once;
  return registry;
}

class Clock : public LogClock {
 public:
  LocalTime now() override { return LocalTime{2025, 1, 5, 14, 3, 9, 42}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::NothingLoader modules;
  static Clock clock;
  static DiagnosticLog log("/nonexistent/vartok-fuzz/Ardel_TEV.log", clock);  // a folder that is never there
  static Env env{allowingRegistry(), modules, log};

  // The input as the stream a browser sends.
  {
    Session session(env, false);
    Input in(data, size);
    Answers out;
    serve(in, out, session);
    check(in.at() <= size, "nothing is read past the input");
    // Each wire message takes at least its 4-byte length.
    check(out.count <= size / 4, "no more answers than messages");
  }
  // The input as one message body.
  {
    Session session(env, false);
    WireMessage f;
    f.status = ReadStatus::Message;
    f.body.append(reinterpret_cast<const char*>(data), size);
    if (auto a = session.answer(f)) {
      Answers check;
      std::string wire = encodeWireMessage(*a);
      check.write(wire.data(), wire.size());
    }
  }
  return 0;
}
