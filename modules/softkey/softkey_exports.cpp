// The software key's exports: the key-type module interface over SoftKey,
// through the shell every module of ours shares (export_shell.h: argument
// checks, buffer rules, nothing thrown leaves an export). What is the
// software key's own is here: the key object over the user's store, and the
// answers that only it gives.
//
// Settings, read at every call:
//   VARTOK_SOFTKEY_STORE  the store folder, instead of the per-user default
//   VARTOK_SOFTKEY_PIN    the PIN used when none is cached, for local code only
//                         (scripts and tests); a page is always asked
//                         (pin_prompt.h)
// The caller's context (VtSetCallerContext) decides whose cached unlock a
// call uses and what the prompt names.
#include <cstring>
#include <string>

#include "caller_context.h"
#include "vartok/key_module.h"
#include "export_shell.h"
#include "environment.h"
#include "own_module.h"
#include "pin_prompt.h"
#include "soft_key.h"
#include "softkey_status.h"

using namespace softkey;
namespace shell = vtmod::shell;

namespace {

constexpr const char* kModuleName = "Vartok soft key";

// The PIN when none is cached: for local code the setting for scripts and
// tests wins where set; otherwise the person is asked (pinentry, or the
// module's dialog), told the site and the key. Cancelled or no prompt to be
// had: no PIN, which the key answers with -200 without spending a try.
std::optional<vt::SecretText> pinFor(const std::string& mediaId, const char* operation) {
  const vtmod::Caller& caller = vtmod::currentCaller();
  if (caller.local())
    if (std::optional<vt::SecretText> set = vtmod::os::environmentSecret("VARTOK_SOFTKEY_PIN")) return set;
  vtmod::PinQuestion q{mediaId, operation, vtmod::PinUse::User};
  q.origin = caller.origin;
  q.keyTypeName = caller.keyTypeName.empty() ? kModuleName : caller.keyTypeName;
  q.ownerWindow = caller.ownerWindow;
  vt::SecretText pin;
  if (vtmod::askPin(q, pin) != vtmod::PinAnswer::Entered) return std::nullopt;
  return pin;
}

// The key over the store of this call's settings, for this thread's caller.
// With no store folder to be had (no HOME) there is no key: -101. The shell
// catches.
const auto withKey = [](auto&& body) {
  vtmod::os::keepModuleLoaded();  // the PIN cache must outlive the caller's FreeLibrary
  std::optional<std::filesystem::path> root = vtmod::os::environmentPath("VARTOK_SOFTKEY_STORE");
  if (!root) root = defaultStoreRoot();
  if (!root) return code::kNoKey;
  KeyStore store(*root);
  SoftKey key(store, processPinCache(), pinFor, vtmod::currentCaller().key());
  return body(key);
};

int checkAnswer(char* buffer) {
  static const char text[] = "Vartok soft key";
  if (buffer) std::memcpy(buffer, text, sizeof text);  // well within the 1,024 bytes offered
  return 1;
}

}  // namespace

VT_SHELL_EXPORTS(withKey)
VT_CALLER_CONTEXT_EXPORT

VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size) noexcept {
  return shell::textAnswer(withKey, out, size, [](SoftKey& key, std::string& ids) {
    ids = key.mediaIds();
    return code::kOk;
  });
}

VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size) noexcept {
  return shell::textAnswerFor(withKey, dn, out, size, [](SoftKey& key, const std::string& text, std::string& csp) {
    return key.cspForDn(text, csp);
  });
}

// The key count; a store that cannot be read counts no keys.
VT_MODULE_EXPORT int VT_CDECL GetListNum(void) noexcept {
  return shell::countAnswer(withKey, [](SoftKey& key) { return key.keyCount(); });
}

VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer) noexcept { return checkAnswer(buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer) noexcept { return checkAnswer(buffer); }
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer) noexcept { return checkAnswer(buffer); }

// Nothing to open for these: the caches of every caller go, also with no store.
VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void) noexcept {
  return vtmod::atEdge([] {
    processPinCache().clearAll();
    return code::kOk;
  });
}

VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial) noexcept {
  return shell::clearPinCache(keySerial, [](const std::string& serial) {
    processPinCache().clear(serial);
    return code::kOk;
  });
}
