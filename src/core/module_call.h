// One module call of a member, its call path: find the key type, load its
// module, look up the export, (for the members that name a key by its serial
// number) fit that into its fixed buffer, call, and free the module before
// the member publishes anything.
// A gate that applies to every module call goes in here once, and so does
// telling the module who calls (VtSetCallerContext) before its first export.
#pragma once
#include <string_view>
#include <type_traits>

#include "core/env.h"
#include "core/fixed_ansi.h"
#include "core/key_module.h"
#include "core/messages.h"
#include "core/status.h"

namespace vt {

// A module call's outcome. `failedInCallPath` tells that it failed before the
// module was called (-10002, -10000, -10001), which some members report with
// texts of their own.
struct ModuleStatus {
  StatusCode code = status::kOk;
  bool failedInCallPath = false;
  bool ok() const noexcept { return code == status::kOk; }
  operator StatusCode() const noexcept { return code; }
};

// The message a member publishes for a failed call: the message table's, or
// with `callPathTexts` the call path's own for its three failures.
inline const char16_t* messageOf(const ModuleStatus& s, bool callPathTexts) noexcept {
  return callPathTexts && s.failedInCallPath ? callPathMessageFor(s.code) : messageFor(s.code);
}

// Runs `body(fn)` or `body(fn, config)` with the export `name` of the type's
// module; its return is the call's status. The module is freed when this
// returns.
template <class Fn, class Body>
ModuleStatus withExport(const Env& env, const KeyTypeRef& type, ModuleFile file, const char* name, Body&& body) {
  KeyModule module;
  Fn fn = nullptr;
  const StatusCode code = module.openExport(env, type, file, name, fn);
  if (code != status::kOk) return {code, true};
  module.tellCaller(type);
  if constexpr (std::is_invocable_v<Body&, Fn, const KeyTypeConfig&>)
    return {body(fn, module.config()), false};
  else
    return {body(fn), false};
}

// The same for the hardCtrlPath module with the key serial number (or media
// ID) fitted into its 128-byte buffer after the export is found: `body(fn,
// serial)`. A serial number that does not fit is -10003 and no call.
template <class Fn, class Body>
ModuleStatus withSerialExport(const Env& env, const KeyTypeRef& type, const char* name,
                              std::u16string_view serialText, Body&& body) {
  return withExport<Fn>(env, type, ModuleFile::Hard, name, [&](Fn fn) -> StatusCode {
    SerialText serial;
    const StatusCode code = serial.fit(serialText);
    return code != status::kOk ? code : body(fn, serial.c_str());
  });
}

}  // namespace vt
