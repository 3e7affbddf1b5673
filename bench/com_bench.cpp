// The members through the real, registered Vartok.dll under Windows (Wine):
// a COM client calling through IDispatch::Invoke (DISPIDs looked up once)
// and through the IVartok vtable, beside the floor of the same call (the
// registry reads, LoadLibraryW, GetProcAddress, the call, FreeLibrary:
// floor_calls.h) twice: bare on Win32 (bare_floor_win.h) and on the
// project's registry and loader wrappers (floor.h); all four timed
// interleaved in one run.
//   vt_com_bench MODULE_DLL [--smoke]
// configures key type 00 in this process's registry view with MODULE_DLL,
// prints one line "vt-bench {json}" per case and removes the key type.
// --smoke makes a few calls of each and checks them, untimed.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_texts.h"
#include "core/identity.h"
#include "core/key_type_registry.h"
#include "bare_floor_win.h"
#include "floor.h"
#include "floor_calls.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "timing.h"
#include "vartok_idl.h"

namespace vt::bench {
namespace {

constexpr std::u16string_view kConfigRoot = u"SOFTWARE\\Orvane\\CertDllConfig";
constexpr std::u16string_view kBenchSubkey = u"SOFTWARE\\Orvane\\CertDllConfig\\B000000";

// Owned BSTR arguments, made once for the run.
struct BstrArg {
  explicit BstrArg(const std::u16string& s) : b(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()))) {}
  ~BstrArg() { SysFreeString(b); }
  BstrArg(const BstrArg&) = delete;
  BstrArg& operator=(const BstrArg&) = delete;
  BSTR b;
};

// A case's argument for Invoke: a BSTR or a number, in the member's order.
struct DispArg {
  const BstrArg* text = nullptr;
  long number = 0;
};

struct Case {
  std::string name;
  const wchar_t* member;
  std::vector<DispArg> args;
  std::function<HRESULT(IVartok*)> vtable;
  std::function<int(Floor&)> floor;
  std::function<int(BareWinFloor&)> bare;
  DISPID dispid = DISPID_UNKNOWN;
};

// Frees whatever a call answers, as a script's engine would.
HRESULT freeing(HRESULT hr, BSTR& out) {
  SysFreeString(out);
  out = nullptr;
  return hr;
}

HRESULT invoke(IVartok* object, const Case& c) {
  std::vector<VARIANTARG> args(c.args.size());
  // Invoke takes the arguments last first.
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    VARIANTARG& v = args[c.args.size() - 1 - i];
    VariantInit(&v);
    if (c.args[i].text) {
      v.vt = VT_BSTR;
      v.bstrVal = c.args[i].text->b;
    } else {
      v.vt = VT_I4;
      v.lVal = c.args[i].number;
    }
  }
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  const HRESULT hr = object->Invoke(c.dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                                    &exception, nullptr);
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

std::u16string widen(const wchar_t* s) { return std::u16string(s, s + wcslen(s)); }

int configureKeyType(const std::u16string& module) {
  Registry& reg = systemRegistry();
  // The walks' cases ("types:1") take the bench's key type to be the only
  // one: key types an earlier test or script left in the prefix go first.
  reg.deleteTree(Hive::LocalMachine, kConfigRoot);
  if (writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVHardCtrlPath", module) != kRegOk ||
      writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVSoftCtrlPath", module) != kRegOk ||
      writeString(reg, Hive::LocalMachine, kBenchSubkey, u"TEVCtrlEdition", u"1.0") != kRegOk ||
      writeDword(reg, Hive::LocalMachine, kBenchSubkey, u"TEVMID", 52) != kRegOk) {
    std::fprintf(stderr, "com_bench: cannot configure key type 00 under HKLM\n");
    return 1;
  }
  return 0;
}

// The benchmark texts are ASCII: their 8-bit form, as the members hand them on.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

int run(const std::u16string& module, bool smoke) {
  if (configureKeyType(module)) return 1;
  struct Cleanup {
    ~Cleanup() { systemRegistry().deleteTree(Hive::LocalMachine, kBenchSubkey); }
  } cleanup;

  GUID clsid;
  std::memcpy(&clsid, kClsidVartok.data(), 16);
  IVartok* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVartok, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    std::fprintf(stderr, "com_bench: CoCreateInstance of Vartok.Vartok failed with 0x%08lx (is Vartok.dll registered?)\n",
                 static_cast<unsigned long>(hr));
    return 1;
  }

  const BstrArg type(kType), serial(kSerial), request(kRequest), chain(texts().chain3), rsa3(joined(3, false)),
      ec(joined(0, true));
  std::vector<Case> cases;
  // Each case's floor on the project's registry and loader, and bare.
  auto add = [&](std::string name, const wchar_t* member, std::vector<DispArg> args,
                 std::function<HRESULT(IVartok*)> vtable, auto floorCall) {
    cases.push_back({std::move(name), member, std::move(args), std::move(vtable), floorCall, floorCall});
  };
  add("GetIDValue", L"GetIDValue", {{&type}, {&serial}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->GetIDValue(type.b, serial.b, &out), out); },
      [](auto& f) { return floorGetIDValue(f); });
  add("getMediaID", L"getMediaID", {{&type}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->getMediaID(type.b, &out), out); }, [](auto& f) { return floorGetMediaID(f); });
  add("getAllMediaID/types:1", L"getAllMediaID", {},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->getAllMediaID(&out), out); }, [](auto& f) { return floorGetAllMediaID(f); });
  add("checkDevice", L"checkDevice", {{&type}},
      [&](IVartok* o) { long r = 0; return o->checkDevice(type.b, &r); }, [](auto& f) { return floorCheckDevice(f); });
  add("CreatePKCS10", L"CreatePKCS10", {{&request}, {&type}, {&serial}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->CreatePKCS10(request.b, type.b, serial.b, &out), out); },
      [](auto& f) { return floorCreatePKCS10(f); });
  add("WritePKCS7/chain:3", L"WritePKCS7", {{&chain}, {&type}, {&serial}},
      [&](IVartok* o) { long r = 0; return o->WritePKCS7(chain.b, type.b, serial.b, &r); },
      [chain8 = narrow(texts().chain3)](auto& f) { return floorWritePKCS7(f, chain8); });
  add("getAllCertDN", L"getAllCertDN", {{&type}, {&serial}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->getAllCertDN(type.b, serial.b, &out), out); },
      [](auto& f) { return floorGetAllCertDN(f); });
  add("GetPubKeySignValue/rsa2048:3", L"GetPubKeySignValue", {{&type}, {nullptr, 0x01020304}, {&rsa3}, {&serial}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->GetPubKeySignValue(type.b, 0x01020304, rsa3.b, serial.b, &out), out); },
      [rsa8 = narrow(joined(3, false))](auto& f) { return floorGetPubKeySignValue(f, rsa8); });
  add("GetPubKeySignValue/ec256:1", L"GetPubKeySignValue", {{&type}, {nullptr, 0x01020304}, {&ec}, {&serial}},
      [&](IVartok* o) { BSTR out = nullptr; return freeing(o->GetPubKeySignValue(type.b, 0x01020304, ec.b, serial.b, &out), out); },
      [ec8 = narrow(joined(0, true))](auto& f) { return floorGetPubKeySignValue(f, ec8); });
  add("clearAllPinCache/types:1", L"clearAllPinCache", {},
      [&](IVartok* o) { long r = 0; return o->clearAllPinCache(&r); }, [](auto& f) { return floorClearAllPinCache(f); });

  Floor floor(systemRegistry(), systemModuleLoader());
  BareWinFloor bare;
  int failures = 0;
  for (Case& c : cases) {
    LPOLESTR name = const_cast<LPOLESTR>(c.member);
    hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &c.dispid);
    // Each side once, checked: a call that failed would time an error path.
    long errorNo = -1;
    const HRESULT viaInvoke = SUCCEEDED(hr) ? invoke(object, c) : hr;
    object->get_errorNo(&errorNo);
    const long invokeErrorNo = errorNo;
    const HRESULT viaVtable = c.vtable(object);
    object->get_errorNo(&errorNo);
    const int floorStatus = c.floor(floor);
    const int bareStatus = c.bare(bare);
    if (viaInvoke != S_OK || viaVtable != S_OK || invokeErrorNo != 0 || errorNo != 0 || floorStatus < 0 ||
        bareStatus < 0) {
      std::fprintf(stderr,
                   "com_bench: %s failed: Invoke 0x%08lx (errorNo %ld), vtable 0x%08lx (errorNo %ld), floor %d, bare %d\n",
                   c.name.c_str(), static_cast<unsigned long>(viaInvoke), invokeErrorNo,
                   static_cast<unsigned long>(viaVtable), errorNo, floorStatus, bareStatus);
      ++failures;
    }
  }
  if (failures || smoke) {
    object->Release();
    if (!failures) std::printf("com_bench: %zu cases called through Invoke, the vtable and the floor\n", cases.size());
    return failures ? 1 : 0;
  }

  for (const Case& c : cases) {
    const std::vector<Timing> t =
        timeInterleaved({[&] { c.bare(bare); }, [&] { c.floor(floor); }, [&] { invoke(object, c); },
                         [&] { c.vtable(object); }},
                        15, 0.02);
    std::printf("vt-bench {\"case\": \"%s\", \"bare_us\": %.3f, \"bare_p10_us\": %.3f, \"bare_p90_us\": %.3f, "
                "\"floor_us\": %.3f, \"floor_p10_us\": %.3f, \"floor_p90_us\": %.3f, "
                "\"invoke_us\": %.3f, \"invoke_p10_us\": %.3f, \"invoke_p90_us\": %.3f, "
                "\"vtable_us\": %.3f, \"vtable_p10_us\": %.3f, \"vtable_p90_us\": %.3f, "
                "\"calls_per_batch\": [%ld, %ld, %ld, %ld]}\n",
                c.name.c_str(), t[0].medianUs, t[0].p10Us, t[0].p90Us, t[1].medianUs, t[1].p10Us, t[1].p90Us,
                t[2].medianUs, t[2].p10Us, t[2].p90Us, t[3].medianUs, t[3].p10Us, t[3].p90Us, t[0].callsPerBatch,
                t[1].callsPerBatch, t[2].callsPerBatch, t[3].callsPerBatch);
    std::fflush(stdout);
  }
  object->Release();
  return 0;
}

}  // namespace
}  // namespace vt::bench

int wmain(int argc, wchar_t** argv) {
  try {
    if (argc < 2) {
      std::fprintf(stderr, "usage: vt_com_bench MODULE_DLL [--smoke]\n");
      return 2;
    }
    const bool smoke = argc >= 3 && wcscmp(argv[2], L"--smoke") == 0;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int rc = vt::bench::run(vt::bench::widen(argv[1]), smoke);
    CoUninitialize();  // frees Vartok.dll before the process ends, as browsers do
    return rc;
  } catch (...) {
    std::fprintf(stderr, "com_bench: failed\n");
    return 1;
  }
}
