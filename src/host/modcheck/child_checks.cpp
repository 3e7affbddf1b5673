#include "child_checks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "export_call.h"
#include "export_table.h"
#include "platform/child/fault_trap.h"
#include "platform/child/guarded_buffer.h"
#include "module_session.h"
#include "platform/codepage.h"
#include "platform/child/process_usage.h"
#include "protocol.h"
#include "platform/child/protocol_channel.h"
#include "vartok/key_module.h"

namespace vt::modcheck {
namespace {

constexpr int kTooSmall = VT_BUFFER_TOO_SMALL;
constexpr int kMax = VT_MAX_OUTPUT_SIZE;
constexpr std::uint8_t kPoisonA = 0xA5, kPoisonB = 0x5A;

std::string str(long v) { return std::to_string(v); }

struct Verdict {
  const char* status;
  std::string evidence;
};
Verdict pass(std::string e) { return {"pass", std::move(e)}; }
Verdict fail(std::string e) { return {"fail", std::move(e)}; }
Verdict skip(std::string e) { return {"skip", std::move(e)}; }

// Text in the code page that is not ASCII: Latin letters where the code
// page has them, Chinese where it is a double-byte one.
std::string nonAsciiText() {
  std::string t = toSystemAnsi(u"\u00C4rger-\u00E9t\u00E9");
  if (t.find('?') == std::string::npos && !t.empty()) return t;
  return toSystemAnsi(u"\u4E2D\u6587\u5BC6\u94A5");
}

// The inputs of one call, as the control passes them.
struct Inputs {
  std::array<char, VT_SERIAL_BUFFER_SIZE> serial{};  // the control's zeroed 128-byte buffer
  std::string dn, request, pin = "12345678", certificates = "MIIBmodcheck";
  unsigned char random4[4] = {0x12, 0x34, 0x56, 0x78};
  std::vector<unsigned char> keyInfo = std::vector<unsigned char>(20, 0x30);
  int result = 0;

  void setSerial(const std::string& s) {
    serial.fill(0);
    std::memcpy(serial.data(), s.data(), std::min(s.size(), serial.size() - 1));
  }
};

// The one argument a limits call sets to its limit.
struct Variant {
  Input input;
  std::string text;
  std::string label;
};

struct Answer {
  int status = 0;
  int size = 0;
  std::vector<std::uint8_t> bytes;  // the whole buffer after the call
  long popped = 0;
};

bool sameAnswer(const Answer& a, const Answer& b, bool outputToo) {
  return a.status == b.status && a.size == b.size && (!outputToo || a.bytes == b.bytes);
}

std::string describe(const Answer& a, bool text) {
  std::string s = "answered " + str(a.status) + " (size " + str(a.size) + ")";
  if (text && !a.bytes.empty())
    s += " " + quoted(std::string_view(reinterpret_cast<const char*>(a.bytes.data()),
                                       strnlen(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size())));
  return s;
}

class Caller {
 public:
  Caller(const ExportEntry& entry, void* fn, const ChildOptions& o) : entry_(entry), fn_(fn) {
    base_.setSerial(o.serial.empty() ? "MODCHECK0001" : o.serial);
    base_.dn = o.dn.empty() ? "CN=modcheck,O=Vartok" : o.dn;
    base_.request = o.request.empty() ? "CN=modcheck" : o.request;
  }
  const ExportEntry& entry() const { return entry_; }
  bool hasOutput() const { return entry_.shape == Shape::Query || entry_.shape == Shape::Fixed || entry_.shape == Shape::Request; }
  bool textOutput() const { return hasOutput() && !entry_.binary; }

  Inputs inputs(const Variant* v = nullptr) const {
    Inputs in = base_;
    if (!v) return in;
    switch (v->input) {
      case Input::Serial: in.setSerial(v->text); break;
      case Input::Dn:
      case Input::DnWithLength: in.dn = v->text; break;
      case Input::RequestText: in.request = v->text; break;
      case Input::Pin: in.pin = v->text; break;
      case Input::Certificates: in.certificates = v->text; break;
      default: break;
    }
    return in;
  }

  // One call; `out` null offers no buffer. `announce` tells the tool first.
  Answer call(Inputs& in, GuardedBuffer* out, int size, bool announce = true) {
    std::vector<Word> words;
    std::string args;
    auto add = [&](Word w, const std::string& d) {
      words.push_back(w);
      if (!args.empty()) args += ", ";
      args += d;
    };
    for (Input i : entry_.inputs) {
      switch (i) {
        case Input::Serial: add(reinterpret_cast<Word>(in.serial.data()), "serial=" + quoted(in.serial.data())); break;
        case Input::Dn: add(reinterpret_cast<Word>(in.dn.c_str()), "dn=" + quoted(in.dn)); break;
        case Input::DnWithLength:
          add(reinterpret_cast<Word>(in.dn.c_str()), "dn=" + quoted(in.dn));
          add(static_cast<Word>(in.dn.size()), "dnLength=" + str(static_cast<long>(in.dn.size())));
          break;
        case Input::Random4: add(reinterpret_cast<Word>(in.random4), "random4=12345678"); break;
        case Input::KeyInfo:
          add(reinterpret_cast<Word>(in.keyInfo.data()), "keyInfo");
          add(static_cast<Word>(in.keyInfo.size()), "keyInfoLength=" + str(static_cast<long>(in.keyInfo.size())));
          break;
        case Input::RequestText:
          add(reinterpret_cast<Word>(in.request.c_str()), "request=" + quoted(in.request));
          add(static_cast<Word>(in.request.size()), "requestLength=" + str(static_cast<long>(in.request.size())));
          break;
        case Input::Pin: add(reinterpret_cast<Word>(in.pin.c_str()), "pin=(" + str(static_cast<long>(in.pin.size())) + " bytes)"); break;
        case Input::Certificates:
          add(reinterpret_cast<Word>(in.certificates.c_str()), "certificates=" + quoted(in.certificates));
          add(static_cast<Word>(in.certificates.size()), "length=" + str(static_cast<long>(in.certificates.size())));
          break;
        case Input::ResultOut: add(reinterpret_cast<Word>(&in.result), "&result"); break;
      }
    }
    int sizeVar = size;
    if (hasOutput()) {
      add(reinterpret_cast<Word>(out ? out->data() : nullptr),
          out ? "out=" + str(static_cast<long>(out->size())) + "-byte buffer" : std::string("out=NULL"));
      add(reinterpret_cast<Word>(&sizeVar), "size=" + str(size));
    } else if (entry_.shape == Shape::Check) {
      add(reinterpret_cast<Word>(out ? out->data() : nullptr), str(out ? static_cast<long>(out->size()) : 0) + "-byte buffer");
    }
    if (announce) emit({"C", std::string(entry_.name) + "(" + args + ")"});
    const CallOutcome o = callExport(fn_, words);
    Answer a;
    a.status = o.result;
    a.size = sizeVar;
    a.popped = o.popped;
    if (out) a.bytes.assign(out->data(), out->data() + out->size());
    return a;
  }

  Answer callDefault(bool announce = true, std::uint8_t fill = 0) {
    Inputs in = inputs();
    return callWith(in, announce, fill);
  }

  // The call as the control makes it, with the buffer the control offers
  // (for a size query: the query, then a buffer of the size asked for).
  Answer callWith(Inputs& in, bool announce, std::uint8_t fill = 0) {
    switch (entry_.shape) {
      case Shape::Query: {
        Answer q = call(in, nullptr, 0, announce);
        if (q.status != 0 || q.size < 0 || q.size > kMax) return q;
        GuardedBuffer b(static_cast<std::size_t>(q.size), fill);
        return call(in, &b, q.size, announce);
      }
      case Shape::Fixed:
      case Shape::Request:
      case Shape::Check: {
        GuardedBuffer b(static_cast<std::size_t>(entry_.offeredSize), fill);
        return call(in, &b, entry_.offeredSize, announce);
      }
      default: return call(in, nullptr, 0, announce);
    }
  }

 private:
  const ExportEntry& entry_;
  void* fn_;
  Inputs base_;
};

bool hasNul(const Answer& a, std::size_t within) {
  return std::memchr(a.bytes.data(), 0, std::min(within, a.bytes.size())) != nullptr;
}

// ---- the checks of one export -------------------------------------------

Verdict checkCdecl(Caller& c) {
  if (!measuresStack()) return skip("only x86 has a second calling convention");
  const Answer a = c.callDefault();
  if (a.popped != 0)
    return fail("the export removed " + str(a.popped) + " bytes of its arguments itself (stdcall); cdecl leaves them to the caller");
  return pass("the stack pointer is where it was after the call (cdecl)");
}

Verdict checkQuery(Caller& c) {
  Inputs in = c.inputs();
  const Answer q = c.call(in, nullptr, 0);
  if (q.status != 0) return skip("the size query answered " + str(q.status) + ": nothing to fetch (is a key the module answers for plugged in?)");
  if (q.size < 0 || q.size > kMax) return fail("the size query answered 0 with size " + str(q.size));
  GuardedBuffer b(static_cast<std::size_t>(q.size), 0);
  const Answer a = c.call(in, &b, q.size);
  if (a.status != 0)
    return fail("the size query asked for " + str(q.size) + " bytes, and the call with a buffer of " + str(q.size) +
                " bytes " + describe(a, false) + ": the answer does not fit the size the query gave");
  if (c.entry().name == std::string_view("getAllCertDN") && a.size > 0) {
    std::string first(reinterpret_cast<const char*>(a.bytes.data()), strnlen(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()));
    first = first.substr(0, first.find('|'));
    if (!first.empty()) emit({"H", "dn", first});
  }
  return pass("the size query asked for " + str(q.size) + " bytes; the call with them answered 0 with size " + str(a.size));
}

Verdict checkSizes(Caller& c) {
  Inputs in = c.inputs();
  const ExportEntry& s = c.entry();
  if (s.shape == Shape::Query) {
    const Answer q = c.call(in, nullptr, 0);
    if (q.status != 0) return skip("the size query answered " + str(q.status));
    if (q.size < 0) return fail("the size query answered 0 with a negative size, " + str(q.size));
    if (q.size > kMax) return fail("the size query asked for " + str(q.size) + " bytes, above the control's ceiling of " + str(kMax));
    GuardedBuffer b(static_cast<std::size_t>(q.size), 0);
    const Answer a = c.call(in, &b, q.size);
    if (a.status != 0) return skip("the call answered " + str(a.status));
    if (a.size < 0) return fail("answered 0 with a negative size, " + str(a.size));
    if (a.size > q.size)
      return fail("answered 0 with size " + str(a.size) + ", larger than the " + str(q.size) + " bytes offered");
    return pass("asked for " + str(q.size) + ", answered with size " + str(a.size));
  }
  GuardedBuffer b(static_cast<std::size_t>(s.offeredSize), 0);
  const Answer a = c.call(in, &b, s.offeredSize);
  if (s.shape == Shape::Fixed && a.status == 0 && s.name == std::string_view("GetMediaID")) {
    std::string ids(reinterpret_cast<const char*>(a.bytes.data()), strnlen(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()));
    ids = ids.substr(0, ids.find('|'));
    if (!ids.empty() && ids.size() < VT_SERIAL_BUFFER_SIZE) emit({"H", "serial", ids});
  }
  if (a.status == kTooSmall) {
    if (a.size < 0 || a.size > kMax) return fail("answered -1101 asking for " + str(a.size) + " bytes");
    if (a.size <= s.retryAbove)
      return fail("answered -1101 asking for " + str(a.size) + " bytes, no more than the " + str(s.offeredSize) +
                  " offered: the control makes no second call and the page gets -1101");
    return pass("answered -1101 asking for " + str(a.size) + " bytes");
  }
  if (a.status != 0) return skip("answered " + str(a.status));
  if (s.shape == Shape::Request && (a.size < 0 || a.size > s.offeredSize))
    return fail("answered 0 with size " + str(a.size) + ", outside the " + str(s.offeredSize) + " bytes offered");
  return pass("answered 0 to the " + str(s.offeredSize) + " bytes the control offers (size " + str(a.size) + ")");
}

// Poisoned buffers: a text must carry its own NUL, and the bytes a success
// counts must have been written.
Verdict checkNul(Caller& c) {
  const Answer a = c.callDefault(true, kPoisonA);
  if (a.status != 0) return skip("answered " + str(a.status));
  if (!hasNul(a, a.bytes.size()))
    return fail("answered 0 (size " + str(a.size) + ") with no NUL in the " + str(static_cast<long>(a.bytes.size())) +
                " bytes offered");
  return pass("the text ends in a NUL within the buffer");
}

Verdict checkOutput(Caller& c) {
  const Answer a = c.callDefault(true, kPoisonA);
  const Answer b = c.callDefault(true, kPoisonB);
  if (a.status != 0 || b.status != 0) return skip("answered " + str(a.status != 0 ? a.status : b.status));
  const std::size_t n = static_cast<std::size_t>(std::clamp(a.size, 0, static_cast<int>(a.bytes.size())));
  std::size_t first = n, count = 0;
  for (std::size_t i = 0; i < n && i < b.bytes.size(); ++i)
    if (a.bytes[i] == kPoisonA && b.bytes[i] == kPoisonB) {
      if (first == n) first = i;
      ++count;
    }
  if (count)
    return fail("answered 0 with size " + str(a.size) + ", but " + str(static_cast<long>(count)) + " of those bytes (from offset " +
                str(static_cast<long>(first)) + ") were never written");
  return pass("the " + str(static_cast<long>(n)) + " bytes answered were written");
}

Verdict checkRetry(Caller& c) {
  Inputs in = c.inputs();
  const ExportEntry& s = c.entry();
  int offer = 0;
  if (s.shape == Shape::Query) {
    const Answer q = c.call(in, nullptr, 0);
    if (q.status != 0 || q.size < 0 || q.size > kMax) return skip("the size query answered " + str(q.status) + " (size " + str(q.size) + ")");
    if (q.size == 0) return skip("the answer is empty: no smaller buffer to offer");
    offer = q.size - 1;
  }
  std::vector<int> asked;
  for (int attempt = 0; attempt < 6; ++attempt) {
    GuardedBuffer b(static_cast<std::size_t>(offer), 0);
    const Answer a = c.call(in, &b, offer);
    if (a.status == 0) {
      if (attempt == 0) {
        if (c.textOutput() && offer == 0) return fail("answered 0 to a buffer of 0 bytes: a text needs at least its NUL");
        return pass("the answer fits " + str(offer) + " bytes");
      }
      return pass("answered -1101 asking for " + str(asked.back()) + " bytes; the retry with them answered 0");
    }
    if (a.status != kTooSmall) {
      if (attempt == 0) return skip("answered " + str(a.status) + " to a buffer of " + str(offer) + " bytes");
      return pass("answered -1101, then " + str(a.status) + " on the retry");
    }
    if (attempt > 0 && a.size <= offer)
      return fail("answered -1101 asking for " + str(asked.back()) + " bytes, and -1101 again on the retry with them (asking for " +
                  str(a.size) + "): the control's one retry ends in -1101");
    if (a.size <= offer || a.size > kMax)
      return fail("answered -1101 to " + str(offer) + " bytes asking for " + str(a.size) + ": no buffer the control can offer");
    asked.push_back(a.size);
    offer = a.size;
  }
  std::string sizes;
  for (int k : asked) sizes += (sizes.empty() ? "" : ", ") + str(k);
  return fail("answered -1101 again on the retry with the buffer it asked for, and each time after (asked " + sizes +
              "): the control's one retry ends in -1101");
}

std::vector<Variant> limitVariants(const ExportEntry& s) {
  std::vector<Variant> v;
  const std::string other = nonAsciiText();
  bool pin = false;  // InitCard's PIN comes twice, the same text
  for (Input i : s.inputs) {
    switch (i) {
      case Input::Serial:
        v.push_back({i, "", "empty serial"});
        v.push_back({i, std::string(VT_SERIAL_BUFFER_SIZE - 1, '7'), "127-byte serial"});
        v.push_back({i, other, "non-ASCII serial"});
        break;
      case Input::Dn:
      case Input::DnWithLength: {
        std::string dn = "CN=";
        dn.resize(VT_DN_BUFFER_SIZE - 1, 'd');
        v.push_back({i, "", "empty DN"});
        v.push_back({i, dn, "2,599-byte DN"});
        v.push_back({i, "CN=" + other, "non-ASCII DN"});
        break;
      }
      case Input::RequestText:
        v.push_back({i, "", "empty request"});
        v.push_back({i, "CN=" + other, "non-ASCII request"});
        break;
      case Input::Certificates: v.push_back({i, "", "empty certificates"}); break;
      case Input::Pin:
        if (!pin) v.push_back({i, other, "non-ASCII PIN"});
        pin = true;
        break;
      default: break;
    }
  }
  return v;
}

Verdict checkLimits(Caller& c) {
  const std::vector<Variant> variants = limitVariants(c.entry());
  if (variants.empty()) return skip("takes no text");
  std::string evidence;
  for (const Variant& v : variants) {
    Inputs in = c.inputs(&v);
    const Answer a = c.callWith(in, true);
    if (a.size < 0 && c.hasOutput() && a.status == 0)
      return fail(v.label + ": answered 0 with a negative size, " + str(a.size));
    evidence += (evidence.empty() ? "" : "; ") + v.label + " answered " + str(a.status);
  }
  return pass(evidence);
}

Verdict checkThreads(Caller& c, int threads) {
  if (c.entry().changesKey) return skip("changes the key: not called from several threads by the tool");
  const bool outputToo = c.entry().name != std::string_view("GetPubKeySignValue");  // signatures may be randomised
  const Answer alone = c.callDefault();
  constexpr int kRounds = 25;
  emit({"C", std::string(c.entry().name) + " from " + str(threads) + " threads, " + str(kRounds) + " calls each"});
  std::mutex m;
  std::string first;
  int differing = 0;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const Answer a = c.callDefault(false);
        if (!sameAnswer(a, alone, outputToo)) {
          std::lock_guard<std::mutex> lock(m);
          if (!differing++)
            first = "thread " + str(t + 1) + ", call " + str(r + 1) + " " + describe(a, c.textOutput()) +
                    " where the call alone " + describe(alone, c.textOutput());
        }
      }
    });
  for (std::thread& t : pool) t.join();
  if (differing) return fail(first + " (" + str(differing) + " of " + str(threads * kRounds) + " calls differed)");
  return pass(str(threads * kRounds) + " calls from " + str(threads) + " threads at once, each as the call alone " +
              describe(alone, c.textOutput()));
}

Verdict checkTiming(Caller& c) {
  using clock = std::chrono::steady_clock;
  const int most = c.entry().changesKey ? 3 : 200;
  emit({"C", std::string(c.entry().name) + " timed, up to " + str(most) + " calls"});
  double total = 0, slowest = 0;
  int n = 0;
  const auto budget = clock::now() + std::chrono::seconds(2);
  while (n < most && (n == 0 || clock::now() < budget)) {
    const auto t0 = clock::now();
    c.callDefault(false);
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
    total += us;
    slowest = std::max(slowest, us);
    ++n;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%.1f us per call on average over %d calls (slowest %.1f us)", total / n, n, slowest);
  return pass(text);
}

struct CheckStep {
  const char* id;
  bool (*applies)(const ExportEntry&);
};

bool always(const ExportEntry&) { return true; }
bool withOutput(const ExportEntry& s) { return s.shape == Shape::Query || s.shape == Shape::Fixed || s.shape == Shape::Request; }
bool isQuery(const ExportEntry& s) { return s.shape == Shape::Query; }
bool textOut(const ExportEntry& s) { return withOutput(s) && !s.binary; }
bool countedOut(const ExportEntry& s) { return s.shape == Shape::Query || s.shape == Shape::Request; }
bool retries(const ExportEntry& s) { return s.shape == Shape::Query || s.shape == Shape::Fixed; }
bool takesText(const ExportEntry& s) { return !s.inputs.empty(); }

const CheckStep kSteps[] = {
    {"cdecl", always},      {"query", isQuery},      {"sizes", withOutput}, {"nul", textOut},
    {"output", countedOut}, {"retry", retries},      {"limits", takesText}, {"threads", always},
    {"timing", always},
};

Verdict runStep(const std::string& id, Caller& c, const ChildOptions& o) {
  if (id == "cdecl") return checkCdecl(c);
  if (id == "query") return checkQuery(c);
  if (id == "sizes") return checkSizes(c);
  if (id == "nul") return checkNul(c);
  if (id == "output") return checkOutput(c);
  if (id == "retry") return checkRetry(c);
  if (id == "limits") return checkLimits(c);
  if (id == "threads") return checkThreads(c, o.threads);
  return checkTiming(c);
}

int listExports(const ChildOptions& o) {
  ModuleSession session;
  emit({"B", "0", "exports", "*"});
  if (!session.open(o.module, o.typeCode)) {
    emit({"L", "the module cannot be loaded"});
    return 2;
  }
  std::string present, absent;
  for (const ExportEntry& s : exportTable()) {
    std::string& list = session.symbol(s.name) ? present : absent;
    list += (list.empty() ? "" : " ") + std::string(s.name);
    if (session.symbol(s.name)) emit({"X", s.name});
  }
  const bool context = session.symbol("VtSetCallerContext") != nullptr;
  if (present.empty()) {
    emit({"R", "exports", "*", "fail", "none of the 17 exports is there"});
  } else {
    emit({"R", "exports", "*", "pass",
          "present: " + present + (absent.empty() ? "" : "; absent: " + absent) +
              (context ? "; optional VtSetCallerContext present" : "; optional VtSetCallerContext absent")});
  }
  emit({"Z"});
  return 0;
}

int loadAndFree(const ChildOptions& o) {
  emit({"B", "0", "loadfree", "*"});
  emit({"C", "load and free the module " + str(o.loads) + " times"});
  const int warm = o.loads / 10;
  ProcessUsage before;
  for (int i = 0; i < o.loads; ++i) {
    if (i == warm) before = processUsage();
    ModuleSession session;
    if (!session.open(o.module, o.typeCode)) {
      emit({"R", "loadfree", "*", "fail", "load " + str(i + 1) + " failed"});
      emit({"Z"});
      return 0;
    }
  }
  const ProcessUsage after = processUsage();
  const long handles = after.handles - before.handles;
  const long kib = after.memoryKiB - before.memoryKiB;
  const int counted = o.loads - warm;
  const bool counts = before.handles >= 0 && after.handles >= 0;
  const std::string figures =
      (counts ? std::string(handlesName()) + " " + str(before.handles) + " -> " + str(after.handles)
              : std::string(handlesName()) + " not counted by this system") +
      ", memory " + str(before.memoryKiB) + " -> " + str(after.memoryKiB) + " KiB over the last " + str(counted) + " of " +
      str(o.loads) + " loads";
  // A few handles or pages come and go with the loader itself; a leak of
  // one a load is hundreds.
  const bool grew = (counts && handles > counted / 10) || kib > 4096;
  emit({"R", "loadfree", "*", grew ? "fail" : "pass", (grew ? "grew: " : "steady: ") + figures});
  emit({"Z"});
  return 0;
}

}  // namespace

int runChild(const ChildOptions& o) {
  takeProtocolChannel();
  installFaultTrap();
  if (o.group == "exports") return listExports(o);
  if (o.group == "loadfree") return loadAndFree(o);
  const ExportEntry* entry = findExport(o.group);
  if (!entry) return 2;
  ModuleSession session;
  if (!session.open(o.module, o.typeCode)) {
    emit({"L", "the module cannot be loaded"});
    return 2;
  }
  void* fn = session.symbol(entry->name);
  if (!fn) return 2;
  Caller caller(*entry, fn, o);
  int index = 0;
  for (const CheckStep& step : kSteps) {
    if (!step.applies(*entry)) continue;
    if (index++ < o.from) continue;
    emit({"B", str(index - 1), step.id, entry->name});
    const Verdict v = runStep(step.id, caller, o);
    emit({"R", step.id, entry->name, v.status, v.evidence});
  }
  emit({"Z"});
  return 0;
}

}  // namespace vt::modcheck
