// The registrar: registration scripts in ATL's registrar format, parsed into
// a tree and then applied to a registry. Parsing is complete before anything
// is written, so a malformed script changes nothing.
//
// Format (keywords compare without regard to case):
//   HKCR { ... }                      a root: HKCR, HKLM or HKCU (or long names)
//   [ForceRemove|NoRemove|Delete] name [= s 'text'] [{ ... }]
//   val name = s 'text'               a named string value of the enclosing key
// Names and texts are bare words or 'quoted' ('' is a quote inside quotes).
// %NAME% is replaced by the value given for NAME and %% by one %; the
// replacement is inserted as text and never parsed, so a module path with a
// quote or a brace in it cannot change the script's structure.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "platform/registry.h"

namespace vt::rgs {

enum class KeyFlag { Normal, ForceRemove, NoRemove, Delete };

struct ScriptValue {
  std::u16string name;
  std::u16string text;  // REG_SZ
};

struct ScriptKey {
  std::u16string name;  // one key name: never empty, never holds a backslash
  KeyFlag flag = KeyFlag::Normal;
  std::optional<std::u16string> defaultText;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> subkeys;
};

enum class Root { ClassesRoot, LocalMachine, CurrentUser };

struct ScriptRoot {
  Root root;
  std::vector<ScriptKey> keys;
};

struct Script {
  std::vector<ScriptRoot> roots;
};

using Replacements = std::map<std::u16string, std::u16string>;

// Parses `text` (ASCII; the scripts travel as 8-bit resources). False with a
// message naming the line when the text is malformed.
bool parseScript(std::string_view text, const Replacements& replacements, Script& script, std::string& error);

// Where a root of the script lands: HKCR is redirected to
// HKCU\Software\Classes for per-user registration.
struct RootPlace {
  Hive hive;
  std::u16string base;  // prefix path under the hive, empty or without a trailing backslash
};
struct Placement {
  RootPlace classesRoot{Hive::ClassesRoot, u""};
  static Placement perUser() { return {RootPlace{Hive::CurrentUser, u"Software\\Classes"}}; }
  RootPlace place(Root root) const;
};

// Registration: every key is created when missing and every value written;
// ForceRemove keys are first deleted with everything below them; Delete keys
// are deleted and nothing below them is written. Stops at the first failure
// and returns its Win32 code; what was written so far is what unregistration
// of the same script removes.
RegStatus registerScript(Registry& registry, const Placement& placement, const Script& script);

// Unregistration: the named values are deleted (a missing value or key is no
// failure), then each named key, deepest first, when it has no subkeys left.
// NoRemove keys stay; Delete keys are not visited (registration removed them).
RegStatus unregisterScript(Registry& registry, const Placement& placement, const Script& script);

// A registrar failure as an HRESULT: a registry error from its Win32 code.
HResult hresultFromRegStatus(RegStatus status);
// What a malformed script gives (DISP_E_EXCEPTION, as ATL's registrar).
constexpr HResult kMalformedScript = static_cast<HResult>(0x80020009u);

}  // namespace vt::rgs
