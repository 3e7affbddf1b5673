// Each member through the control beside its bare floor (bare_floor.h), in
// one run: `--times BATCH_SECONDS BATCHES` times floor and control
// interleaved (timing.h), Google Benchmark (no option) each on its own; `--instructions NAME CALLS` runs one case
// CALLS times between callgrind's start and stop marks, for instruction
// counts that hold on a noisy machine; `--memory NAME CALLS` makes CALLS
// calls of one control case and prints the peak resident size after the
// first thousand and after the last (valgrind memcheck runs it for leaks);
// `--host PROGRAM FOLDER` times the native messaging host's round trip per
// member against the member called directly.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.h"
#include "core/module_exports.h"
#include "bench_texts.h"
#include "floor_calls.h"
#include "host_messages.h"
#include "host_pipe.h"
#include "timing.h"

#include <csignal>

namespace vt::bench {
namespace {

struct Case {
  std::string name;
  int types;  // configured key types
  std::function<void(BenchWorld&)> control;
  std::function<void(BenchWorld&, BareFloor&)> floor;
};

template <class T>
void keep(T&& v) {
  benchmark::DoNotOptimize(v);
}

// A member with a BSTR result: the status kept, the result freed.
template <class F>
void text(F call) {
  Bstr out = nullptr;
  keep(call(&out));
  if (out) freeBstr(out);
}
// A member with a long result.
template <class F>
void number(F call) {
  int32_t out = 0;
  keep(call(&out));
}

// The case NAME of ALL, null when there is none.
const Case* findCase(const std::vector<Case>& all, const std::string& name) {
  for (const Case& c : all)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  auto add = [&](std::string name, int types, std::function<void(BenchWorld&)> c,
                 std::function<void(BenchWorld&, BareFloor&)> f) { all.push_back({std::move(name), types, c, f}); };

  add("GetIDValue", 1,
      [](BenchWorld& w) {
        static Arg type(kType), sn(kSerial);
        text([&](Bstr* o) { return w.control.GetIDValue(type.get(), sn.get(), o); });
      },
      [](BenchWorld&, BareFloor& f) { keep(floorGetIDValue(f)); });
  add("getMediaID", 1,
      [](BenchWorld& w) {
        static Arg type(kType);
        text([&](Bstr* o) { return w.control.getMediaID(type.get(), o); });
      },
      [](BenchWorld&, BareFloor& f) { keep(floorGetMediaID(f)); });
  auto mediaFloor = [](BenchWorld&, BareFloor& f) { keep(floorGetAllMediaID(f)); };
  auto countsFloor = [](BenchWorld&, BareFloor& f) { keep(floorGetAllMediaIDCounts(f)); };
  auto clearFloor = [](BenchWorld&, BareFloor& f) { keep(floorClearAllPinCache(f)); };
  for (int n : {1, 10, 100, 1000}) {
    const std::string s = "/types:" + std::to_string(n);
    add("getAllMediaID" + s, n,
        [](BenchWorld& w) { text([&](Bstr* o) { return w.control.getAllMediaID(o); }); },
        mediaFloor);
    add("getAllMediaIDCounts" + s, n,
        [](BenchWorld& w) { number([&](int32_t* o) { return w.control.getAllMediaIDCounts(o); }); },
        countsFloor);
    add("clearAllPinCache" + s, n,
        [](BenchWorld& w) { number([&](int32_t* o) { return w.control.clearAllPinCache(o); }); },
        clearFloor);
  }
  add("checkDevice", 1,
      [](BenchWorld& w) {
        static Arg type(kType);
        number([&](int32_t* o) { return w.control.checkDevice(type.get(), o); });
      },
      [](BenchWorld&, BareFloor& f) { keep(floorCheckDevice(f)); });
  add("CreatePKCS10", 1,
      [](BenchWorld& w) {
        static Arg req(kRequest), type(kType), sn(kSerial);
        text([&](Bstr* o) { return w.control.CreatePKCS10(req.get(), type.get(), sn.get(), o); });
      },
      [](BenchWorld&, BareFloor& f) { keep(floorCreatePKCS10(f)); });
  auto writeCase = [&](std::string name, const std::u16string* p7Text) {
    add(name, 1,
        [p7Text](BenchWorld& w) {
          Arg p7(*p7Text), type(kType), sn(kSerial);
          number([&](int32_t* o) { return w.control.WritePKCS7(p7.get(), type.get(), sn.get(), o); });
        },
        [p7Text](BenchWorld&, BareFloor& f) {
          static std::string narrow;
          narrow.assign(p7Text->begin(), p7Text->end());
          keep(floorWritePKCS7(f, narrow));
        });
  };
  writeCase("WritePKCS7/chain:3", &texts().chain3);
  for (std::size_t i = 0; i < texts().chainBySize.size(); ++i)
    writeCase("WritePKCS7/bytes:" + std::to_string(texts().chainBytes[i]), &texts().chainBySize[i]);
  add("getAllCertDN", 1,
      [](BenchWorld& w) {
        static Arg type(kType), sn(kSerial);
        text([&](Bstr* o) { return w.control.getAllCertDN(type.get(), sn.get(), o); });
      },
      [](BenchWorld&, BareFloor& f) { keep(floorGetAllCertDN(f)); });
  auto signCase = [&](std::string name, std::u16string requests) {
    add(name, 1,
        [requests](BenchWorld& w) {
          static Arg type(kType), sn(kSerial);
          Arg req(requests);
          text([&](Bstr* o) { return w.control.GetPubKeySignValue(type.get(), 0x01020304, req.get(), sn.get(), o); });
        },
        [narrow = std::string(requests.begin(), requests.end())](BenchWorld&, BareFloor& f) {
          keep(floorGetPubKeySignValue(f, narrow));
        });
  };
  signCase("GetPubKeySignValue/rsa2048:3", joined(3, false));
  signCase("GetPubKeySignValue/rsa2048:1", joined(1, false));
  signCase("GetPubKeySignValue/rsa2048:2", joined(2, false));
  signCase("GetPubKeySignValue/ec256:1", joined(0, true));
  return all;
}

// One world per type count, made on first use.
BenchWorld& worldFor(int types) {
  static std::vector<std::pair<int, std::unique_ptr<BenchWorld>>> worlds;
  for (auto& [n, w] : worlds)
    if (n == types) return *w;
  worlds.emplace_back(types, std::make_unique<BenchWorld>(types));
  return *worlds.back().second;
}

int runInstructions(const std::string& which, long calls) {
  const std::vector<Case> all = cases();
  const std::size_t slash = which.find('/');
  const std::string side = which.substr(0, slash);
  const Case* c = slash == std::string::npos ? nullptr : findCase(all, which.substr(slash + 1));
  if (!c || (side != "floor" && side != "control")) {
    std::fprintf(stderr, "no case %s\n", which.c_str());
    return 2;
  }
  BenchWorld& w = worldFor(c->types);
  BareFloor& f = w.floor;
  const bool floorSide = side == "floor";
  auto once = [&] { floorSide ? c->floor(w, f) : c->control(w); };
  once();  // first load and lazy set-up stay outside the count
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
  for (long i = 0; i < calls; ++i) once();
  CALLGRIND_STOP_INSTRUMENTATION;
  CALLGRIND_DUMP_STATS_AT(which.c_str());
  return 0;
}

// The process's peak resident size so far, in KiB (Linux's VmHWM).
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int runMemory(const std::string& name, long calls) {
  const std::vector<Case> all = cases();
  const Case* c = findCase(all, name);
  if (!c) {
    std::fprintf(stderr, "no case %s\n", name.c_str());
    return 2;
  }
  BenchWorld& w = worldFor(c->types);
  const long warm = calls < 1000 ? calls : 1000;
  for (long i = 0; i < warm; ++i) c->control(w);
  const long before = peakResidentKb();
  for (long i = warm; i < calls; ++i) c->control(w);
  std::printf("%s %ld %ld %ld\n", name.c_str(), calls, before, peakResidentKb());
  return 0;
}

}  // namespace
}  // namespace vt::bench

namespace vt::bench {
namespace {

// The host's configuration: key type 00 with the bench module in `path`, and
// in `machinePath` a policy that allows the origin the requests carry (the
// host takes a policy only from a file held as the machine's: 0644, in a
// folder only its owner may change).
bool writeHostConfig(const std::string& path, const std::string& machinePath) {
  std::string module;
  for (char16_t c : benchModulePath()) {
    if (c == u'\\' || c == u'"') module += '\\';
    module += static_cast<char>(c);
  }
  std::ofstream reg(path, std::ios::binary);
  reg << "Windows Registry Editor Version 5.00\r\n\r\n"
      << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\B000000]\r\n"
      << "\"TEVHardCtrlPath\"=\"" << module << "\"\r\n"
      << "\"TEVSoftCtrlPath\"=\"" << module << "\"\r\n"
      << "\"TEVCtrlEdition\"=\"1.0\"\r\n"
      << "\"TEVMID\"=dword:00000034\r\n";
  if (!reg) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(machinePath).parent_path();
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
  std::ofstream machine(machinePath, std::ios::binary);
  machine << "Windows Registry Editor Version 5.00\r\n\r\n"
      << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n"
      // "https://bench.example", then the list's end.
      << "\"AllowedOrigins\"=hex(7):";
  const std::string origin = kHostOrigin;
  for (char c : origin) {
    char b[16];
    std::snprintf(b, sizeof b, "%02x,00,", static_cast<unsigned char>(c));
    machine << b;
  }
  machine << "00,00,00,00\r\n";
  machine.close();
  fs::permissions(machinePath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read, ec);
  return static_cast<bool>(machine) && !ec;
}

int runHost(const std::string& program, const std::string& folder) {
  std::signal(SIGPIPE, SIG_IGN);  // a host that dies ends its round trip with an error
  const std::string config = folder + "/bench-host.reg";
  const std::string machine = folder + "/machine/vartok.reg";
  if (!writeHostConfig(config, machine)) {
    std::fprintf(stderr, "cannot write %s or %s\n", config.c_str(), machine.c_str());
    return 1;
  }
  HostPipe host(program, config, machine);
  if (!host.running()) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return 1;
  }
  const std::vector<Case> all = cases();
  for (const HostMessage& m : hostMessages()) {
    const std::string& name = m.name;
    const Case* direct = findCase(all, name);
    const std::string& message = m.json;
    std::string answer;
    // Checked once: a refused or failed request would time an error path.
    if (!direct || !host.roundTrip(message, answer)) {
      std::fprintf(stderr, "%s: no answer from the host\n", name.c_str());
      return 1;
    }
    if (!answeredOk(answer)) {
      std::fprintf(stderr, "%s: the host answered %s\n", name.c_str(), answer.c_str());
      return 1;
    }
    BenchWorld& w = worldFor(direct->types);
    bool ok = true;
    const std::vector<Timing> t = timeInterleaved(
        {[&] { direct->control(w); }, [&] { ok = host.roundTrip(message, answer) && ok; }}, 15, 0.02);
    if (!ok) {
      std::fprintf(stderr, "%s: the host stopped answering\n", name.c_str());
      return 1;
    }
    std::printf("vt-bench {\"case\": \"%s\", \"direct_us\": %.3f, \"direct_p90_us\": %.3f, \"host_us\": %.3f, "
                "\"host_p90_us\": %.3f}\n",
                name.c_str(), t[0].medianUs, t[0].p90Us, t[1].medianUs, t[1].p90Us);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace vt::bench

namespace vt::bench {
namespace {
// Every case's floor and control timed interleaved, batch by batch, so that
// both see the same noise: per-call median of the batches with the 10th and
// 90th percentile, a JSON line a case.
int runTimes(double batchSeconds, int repetitions) {
  for (const Case& c : cases()) {
    BenchWorld& w = worldFor(c.types);
    const std::vector<Timing> t =
        timeInterleaved({[&] { c.floor(w, w.floor); }, [&] { c.control(w); }}, repetitions, batchSeconds);
    std::printf("vt-bench {\"case\": \"%s\", \"floor_us\": %.4f, \"floor_p10_us\": %.4f, \"floor_p90_us\": %.4f, "
                "\"control_us\": %.4f, \"control_p10_us\": %.4f, \"control_p90_us\": %.4f, \"batches\": %d}\n",
                c.name.c_str(), t[0].medianUs, t[0].p10Us, t[0].p90Us, t[1].medianUs, t[1].p10Us, t[1].p90Us,
                repetitions);
    std::fflush(stdout);
  }
  return 0;
}
}  // namespace
}  // namespace vt::bench

int main(int argc, char** argv) {
  using namespace vt::bench;
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case& c : cases()) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--instructions") == 0) return runInstructions(argv[2], std::atol(argv[3]));
  if (argc >= 4 && std::strcmp(argv[1], "--memory") == 0) return runMemory(argv[2], std::atol(argv[3]));
  if (argc >= 4 && std::strcmp(argv[1], "--host") == 0) return runHost(argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "--times") == 0) return runTimes(std::atof(argv[2]), std::atoi(argv[3]));
  for (const Case& c : cases()) {
    benchmark::RegisterBenchmark(("floor/" + c.name).c_str(), [c](benchmark::State& s) {
      BenchWorld& w = worldFor(c.types);
      for (auto _ : s) c.floor(w, w.floor);
    });
    benchmark::RegisterBenchmark(("control/" + c.name).c_str(), [c](benchmark::State& s) {
      BenchWorld& w = worldFor(c.types);
      for (auto _ : s) c.control(w);
    });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
