// The native messaging host vartok-host.exe under Windows (Wine), as a
// browser there uses it: started with pipes, one process for many messages
// over the open port. Per member, the round trip (message in, answer out)
// beside the same member called directly on the core's Control in this
// process, with the registry, loader and log the host itself uses; and the
// first answer after the host is started (the browser's cold start).
//   vt_host_bench HOST_EXE MODULE_DLL [--smoke]
// configures key type 00 with MODULE_DLL and allows the requests' origin,
// in this program's registry view (the one the host of the same
// architecture reads); prints one line "vt-bench {json}" per case and puts
// the registry back. --smoke sends each message once and checks both sides
// and one cold start, untimed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_arg.h"
#include "bench_texts.h"
#include "core/control.h"
#include "core/diagnostic_log.h"
#include "core/env.h"
#include "core/key_type_registry.h"
#include "host_messages.h"
#include "host_process_win.h"
#include "platform/bstr.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "timing.h"

namespace vt::bench {
namespace {

constexpr std::u16string_view kConfigRoot = u"SOFTWARE\\Orvane\\CertDllConfig";
constexpr std::u16string_view kBenchSubkey = u"SOFTWARE\\Orvane\\CertDllConfig\\B000000";
constexpr std::u16string_view kPolicyKey = u"SOFTWARE\\Orvane\\VartokPolicy";
constexpr std::u16string_view kPolicyValue = u"AllowedOrigins";

// Key type 00 alone with the bench module and a policy allowing kHostOrigin;
// the policy as it was is put back when this goes.
class BenchRegistry {
 public:
  explicit BenchRegistry(const std::u16string& module) {
    Registry& reg = systemRegistry();
    // The whole table goes first, as the COM client's does: the walks over
    // all key types (types:1) must find this one alone, not what an earlier
    // test left in the prefix.
    reg.deleteTree(Hive::LocalMachine, kConfigRoot);
    if (writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVHardCtrlPath", module) != kRegOk ||
        writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVSoftCtrlPath", module) != kRegOk ||
        writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVCtrlEdition", u"1.0") != kRegOk ||
        writeDword(reg, Hive::LocalMachine, kBenchSubkey, u"TEVMID", 52) != kRegOk)
      return;
    std::unique_ptr<RegKey> key;
    policyKeyExisted_ = reg.openKey(Hive::LocalMachine, kPolicyKey, RegAccess::QueryValue, key) == kRegOk;
    if (policyKeyExisted_) hadValue_ = key->queryValue(kPolicyValue, oldType_, oldData_, 1u << 20) == kRegOk;
    key.reset();
    if (reg.createKey(Hive::LocalMachine, kPolicyKey, RegAccess::ReadWrite, key) != kRegOk) return;
    std::u16string list;  // one string, then the list's end
    for (const char* c = kHostOrigin; *c; ++c) list += static_cast<char16_t>(*c);
    list += u'\0';
    list += u'\0';
    ok_ = key->setValue(kPolicyValue, RegType::MultiSz, list.data(), list.size() * sizeof(char16_t)) == kRegOk;
  }
  ~BenchRegistry() {
    Registry& reg = systemRegistry();
    reg.deleteTree(Hive::LocalMachine, kBenchSubkey);
    if (!policyKeyExisted_) {
      reg.deleteTree(Hive::LocalMachine, kPolicyKey);
      return;
    }
    std::unique_ptr<RegKey> key;
    if (reg.openKey(Hive::LocalMachine, kPolicyKey, RegAccess::ReadWrite, key) != kRegOk) return;
    if (hadValue_)
      key->setValue(kPolicyValue, oldType_, oldData_.data(), oldData_.size());
    else
      key->deleteValue(kPolicyValue);
  }
  BenchRegistry(const BenchRegistry&) = delete;
  BenchRegistry& operator=(const BenchRegistry&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool policyKeyExisted_ = false;
  bool hadValue_ = false;
  RegType oldType_ = RegType::None;
  std::vector<uint8_t> oldData_;
};

// The member called directly: its status, the result freed.
template <class F>
HResult text(F call) {
  Bstr out = nullptr;
  const HResult hr = call(&out);
  if (out) freeBstr(out);
  return hr;
}
template <class F>
HResult number(F call) {
  int32_t out = 0;
  return call(&out);
}

using Direct = std::function<HResult(Control&)>;

std::map<std::string, Direct> directCalls() {
  static const Arg type(kType), sn(kSerial), request(kRequest), chain(texts().chain3), rsa3(joined(3, false)),
      ec(joined(0, true));
  auto sign = [](const Arg& requests) {
    return [&requests](Control& c) {
      return text([&](Bstr* o) { return c.GetPubKeySignValue(type.get(), 0x01020304, requests.get(), sn.get(), o); });
    };
  };
  return {
      {"GetIDValue", [](Control& c) { return text([&](Bstr* o) { return c.GetIDValue(type.get(), sn.get(), o); }); }},
      {"getMediaID", [](Control& c) { return text([&](Bstr* o) { return c.getMediaID(type.get(), o); }); }},
      {"getAllMediaID/types:1", [](Control& c) { return text([&](Bstr* o) { return c.getAllMediaID(o); }); }},
      {"checkDevice", [](Control& c) { return number([&](int32_t* o) { return c.checkDevice(type.get(), o); }); }},
      {"CreatePKCS10",
       [](Control& c) { return text([&](Bstr* o) { return c.CreatePKCS10(request.get(), type.get(), sn.get(), o); }); }},
      {"WritePKCS7/chain:3",
       [](Control& c) { return number([&](int32_t* o) { return c.WritePKCS7(chain.get(), type.get(), sn.get(), o); }); }},
      {"getAllCertDN", [](Control& c) { return text([&](Bstr* o) { return c.getAllCertDN(type.get(), sn.get(), o); }); }},
      {"GetPubKeySignValue/rsa2048:3", sign(rsa3)},
      {"GetPubKeySignValue/ec256:1", sign(ec)},
      {"clearAllPinCache/types:1", [](Control& c) { return number([&](int32_t* o) { return c.clearAllPinCache(o); }); }},
  };
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The first message's answer after the host is started, `starts` times:
// median and 90th percentile in milliseconds; false when a start failed.
bool coldStarts(const std::wstring& host, const HostMessage& first, int starts, double& median, double& p90) {
  std::vector<double> ms;
  for (int i = 0; i < starts; ++i) {
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    HostProcess process(host);
    const bool answered = process.roundTrip(first.json, answer);
    const double took = msSince(start);
    const long exit = process.finish();
    if (!answered || !answeredOk(answer) || exit != 0) {
      std::fprintf(stderr, "host_bench: start %d: %s answered %s, exit %ld\n", i + 1, first.name.c_str(),
                   answered ? answer.c_str() : "nothing", exit);
      return false;
    }
    ms.push_back(took);
  }
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
  median = rank(0.5);
  p90 = rank(0.9);
  return true;
}

int run(const std::wstring& hostPath, const std::u16string& module, bool smoke) {
  BenchRegistry configured(module);
  if (!configured.ok()) {
    std::fprintf(stderr, "host_bench: cannot configure key type 00 and the origin policy under HKLM\n");
    return 1;
  }
  Env env{systemRegistry(), systemModuleLoader(), DiagnosticLog::system()};
  Control control(env);
  const std::map<std::string, Direct> direct = directCalls();
  const std::vector<HostMessage> messages = hostMessages();

  HostProcess host(hostPath);
  if (!host.running()) {
    std::fprintf(stderr, "host_bench: cannot start the host\n");
    return 1;
  }
  // Each side once, checked: a refused or failed call would time an error path.
  int failures = 0;
  for (const HostMessage& m : messages) {
    const auto d = direct.find(m.name);
    int32_t errorNo = -1;
    const HResult hr = d == direct.end() ? -1 : d->second(control);
    control.get_errorNo(&errorNo);
    std::string answer;
    const bool answered = host.roundTrip(m.json, answer);
    if (hr != 0 || errorNo != 0 || !answered || !answeredOk(answer)) {
      std::fprintf(stderr, "host_bench: %s failed: direct 0x%08lx (errorNo %ld), host answered %s\n", m.name.c_str(),
                   static_cast<unsigned long>(hr), static_cast<long>(errorNo), answered ? answer.c_str() : "nothing");
      ++failures;
    }
  }
  if (failures) return 1;

  if (!smoke) {
    for (const HostMessage& m : messages) {
      const Direct& call = direct.at(m.name);
      std::string answer;
      bool ok = true;
      // Batches of 0.1 s: a call under Wine takes milliseconds (the module's load and free).
      const std::vector<Timing> t = timeInterleaved(
          {[&] { call(control); }, [&] { ok = host.roundTrip(m.json, answer) && ok; }}, 15, 0.1);
      if (!ok) {
        std::fprintf(stderr, "host_bench: %s: the host stopped answering\n", m.name.c_str());
        return 1;
      }
      std::printf("vt-bench {\"case\": \"%s\", \"direct_us\": %.3f, \"direct_p90_us\": %.3f, \"host_us\": %.3f, "
                  "\"host_p90_us\": %.3f, \"calls_per_batch\": [%ld, %ld]}\n",
                  m.name.c_str(), t[0].medianUs, t[0].p90Us, t[1].medianUs, t[1].p90Us, t[0].callsPerBatch,
                  t[1].callsPerBatch);
      std::fflush(stdout);
    }
  }
  const long exit = host.finish();
  if (exit != 0) {
    std::fprintf(stderr, "host_bench: the host ended with %ld when its input closed\n", exit);
    return 1;
  }

  const int starts = smoke ? 1 : 15;
  double median = 0, p90 = 0;
  if (!coldStarts(hostPath, messages.front(), starts, median, p90)) return 1;
  if (smoke) {
    std::printf("host_bench: %zu members through the host and directly, and one cold start\n", messages.size());
  } else {
    std::printf("vt-bench {\"case\": \"first answer/%s\", \"start_ms\": %.3f, \"start_p90_ms\": %.3f, \"starts\": %d}\n",
                messages.front().name.c_str(), median, p90, starts);
  }
  return 0;
}

std::u16string widen(const wchar_t* s) { return std::u16string(s, s + wcslen(s)); }

}  // namespace
}  // namespace vt::bench

int wmain(int argc, wchar_t** argv) {
  try {
    if (argc < 3) {
      std::fprintf(stderr, "usage: vt_host_bench HOST_EXE MODULE_DLL [--smoke]\n");
      return 2;
    }
    const bool smoke = argc >= 4 && wcscmp(argv[3], L"--smoke") == 0;
    vt::bench::initializeLikeTheHost();
    return vt::bench::run(argv[1], vt::bench::widen(argv[2]), smoke);
  } catch (...) {
    std::fprintf(stderr, "host_bench: failed\n");
    return 1;
  }
}
