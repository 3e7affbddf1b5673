// The registrar's script parser, and registration and unregistration of
// what it accepts. What must hold: a failure names a line of the text and
// leaves the caller's script as it was; an accepted script has only sound
// key names; registering it and unregistering it leaves an empty registry
// as it was (unless it keeps keys with NoRemove), even when registration
// stops half way.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "registrar/registrar_script.h"
#include "platform/memory_registry.h"

using namespace vt;

namespace {
bool soundKeys(const std::vector<rgs::ScriptKey>& keys, bool& keeps) {
  for (const auto& k : keys) {
    if (k.name.empty() || k.name.find(u'\\') != std::u16string::npos) return false;
    if (k.flag == rgs::KeyFlag::NoRemove) keeps = true;
    if (!soundKeys(k.subkeys, keeps)) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rgs::Replacements replacements{{u"MODULE", u"C:\\a 'b' {c}\\Vartok.dll"}, {u"APPID", u"{x}"}};
  rgs::Script script;
  script.roots.push_back({rgs::Root::CurrentUser, {}});
  std::string error;
  if (!rgs::parseScript(text, replacements, script, error)) {
    fuzz::check(error.rfind("line ", 0) == 0, "a failure names its line");
    const long line = std::stol(error.substr(5));
    long lines = 1;
    for (char c : text) lines += c == '\n';
    fuzz::check(line >= 1 && line <= lines, "the line named is in the text");
    fuzz::check(script.roots.size() == 1 && script.roots[0].keys.empty(), "a failure leaves the script alone");
    return 0;
  }
  bool keeps = false;
  for (const auto& root : script.roots) fuzz::check(soundKeys(root.keys, keeps), "key names are sound");
  MemoryRegistry registry;
  {  // as on every machine: the classes root is there, and stays
    std::unique_ptr<RegKey> classes;
    registry.createKey(Hive::ClassesRoot, u"", RegAccess::ReadWrite, classes);
  }
  const std::string before = fuzz::dumpRegistry(registry);
  rgs::registerScript(registry, {}, script);
  fuzz::check(rgs::unregisterScript(registry, {}, script) == kRegOk, "unregistration succeeds");
  if (!keeps) fuzz::check(fuzz::dumpRegistry(registry) == before, "unregistration removes what registration wrote");
  return 0;
}
