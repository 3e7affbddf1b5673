// The PKCS#11 key's exports: the key-type module interface over P11Key,
// through the shell every module of ours shares (export_shell.h: argument
// checks, buffer rules, nothing thrown leaves an export). Each call with
// sound arguments takes the process's one lock, loads and initialises the
// configured library when it is not already, runs the P11Key operation and
// closes the sessions not logged in; with no login left, the library is
// finalised and unloaded again, so the next call sees tokens as they are
// then.
//
// Settings for scripts and tests, read at every call, winning over the
// prompt, for local code only (a page is always asked):
//   VARTOK_P11_PIN     the user PIN used when no login is kept
//   VARTOK_P11_SO_PIN  the security officer's PIN for InitCard
// The caller's context (VtSetCallerContext) decides whose login a call may
// use and what the prompt names.
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "caller_context.h"
#include "vartok/key_module.h"
#include "export_shell.h"
#include "environment.h"
#include "own_module.h"
#include "p11_key.h"
#include "p11key_status.h"

using namespace p11key;
namespace shell = vtmod::shell;

namespace {

struct ProcessState {
  std::mutex mutex;
  std::unique_ptr<Library> library;
  KeptSessions kept;  // declared after the library: goes first
};

// Never destroyed: at process exit the PKCS#11 library may already be gone,
// and finalising it from there is not safe.
ProcessState& state() {
  static ProcessState* s = new ProcessState();
  return *s;
}

constexpr const char* kModuleName = "Vartok PKCS#11 key";

int pinFromSettingOrPerson(const std::string& mediaId, const std::string& label, vtmod::PinUse use,
                           const char* operation, vt::SecretText& pin) {
  const vtmod::Caller& caller = vtmod::currentCaller();
  const char* setting = use == vtmod::PinUse::SecurityOfficer ? "VARTOK_P11_SO_PIN" : "VARTOK_P11_PIN";
  if (caller.local())
    if (auto v = vtmod::os::environmentSecret(setting)) {
      pin = std::move(*v);
      return code::kOk;
    }
  vtmod::PinQuestion q{mediaId, operation, use};
  q.origin = caller.origin;
  q.keyTypeName = caller.keyTypeName.empty() ? kModuleName : caller.keyTypeName;
  q.label = label;
  q.ownerWindow = caller.ownerWindow;
  return vtmod::askPin(q, pin) == vtmod::PinAnswer::Entered ? code::kOk : code::kPin;
}

void release(ProcessState& st) {
  st.kept.clear();
  st.library.reset();
}

// The key over the configured library, under the process's lock. The
// shell catches; the sessions not logged in are closed also on a throw.
const auto withKey = [](auto&& body) {
  vtmod::os::keepModuleLoaded();  // the kept logins must outlive the caller's FreeLibrary
  ProcessState& st = state();
  std::lock_guard<std::mutex> lock(st.mutex);
  const Settings settings = adminSettings();
  if (settings.library.empty()) return code::kNoLibrary;
  if (st.library && (st.library->path() != settings.library || st.library->initArgs() != settings.initArgs))
    release(st);
  if (!st.library) {
    const int c = Library::open(settings.library, settings.initArgs, st.library);
    if (c != code::kOk) return c;
  }
  int c;
  {
    P11Key key(*st.library, st.kept, settings, pinFromSettingOrPerson, vtmod::currentCaller().key());
    try {
      c = body(key);
    } catch (...) {
      key.tidy();
      throw;
    }
    key.tidy();
  }
  if (st.kept.empty()) release(st);
  return c;
};

// The checks: the library loads (driver), initialises (CSP), shows a token
// the module serves (device). The buffer gets a short text of what was found.
enum class Check { Driver, Csp, Device };

bool driverLoads() noexcept {
  try {
    const Settings settings = adminSettings();
    const auto lib = settings.library.empty() ? nullptr : vtmod::os::SharedLibrary::open(settings.library);
    return lib && lib->symbol("C_GetFunctionList");
  } catch (...) {
    return false;
  }
}

int check(Check what, char* buffer) noexcept {
  const int yes = what == Check::Driver ? (driverLoads() ? 1 : 0) : vtmod::atEdge([&] {
    return withKey([&](P11Key& key) {
      if (what == Check::Csp) return 1;  // loaded and initialised
      int n = 0;
      return key.tokenCount(n) == code::kOk && n > 0 ? 1 : 0;
    });
  });
  const char* text = yes == 1 ? "Vartok PKCS#11 key" : "";
  if (buffer) std::memcpy(buffer, text, std::strlen(text) + 1);  // well within the 1,024 bytes offered
  return yes == 1 ? 1 : 0;
}

}  // namespace

VT_SHELL_EXPORTS(withKey)
VT_CALLER_CONTEXT_EXPORT

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) noexcept {
  return shell::textAnswer(withKey, out, size, [](P11Key& key, std::string& ids) { return key.mediaIds(ids); });
}

// Every token of the library has its one CSP name: the DN must be on one.
VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) noexcept {
  return shell::textAnswerFor(withKey, dn, out, size, [](P11Key& key, const std::string& text, std::string& csp) {
    std::string mediaId;
    const int c = key.deviceForDn(text, mediaId);
    if (c == code::kOk) csp = key.cspName();
    return c;
  });
}

// The token count; a library that cannot be used counts none.
VT_MODULE_EXPORT int VT_CDECL GetListNum(void) noexcept {
  return shell::countAnswer(withKey, [](P11Key& key) {
    int count = 0;
    const int c = key.tokenCount(count);
    return c != code::kOk ? c : count;
  });
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer) noexcept { return check(Check::Driver, buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer) noexcept { return check(Check::Csp, buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer) noexcept { return check(Check::Device, buffer); }

// Nothing to load for these: only what is kept goes.
VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) noexcept {
  return vtmod::atEdge([] {
    ProcessState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    release(st);
    return code::kOk;
  });
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) noexcept {
  return shell::clearPinCache(keySerial, [](const std::string& serial) {
    ProcessState& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.kept.erase(serial);
    if (st.kept.empty()) release(st);
    return code::kOk;
  });
}

