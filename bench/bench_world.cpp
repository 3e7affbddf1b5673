#include "bench_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/key_type_registry.h"
#include "platform/registry.h"

namespace vt::bench {

std::u16string benchModulePath() {
  // The installed copy, never the build tree's: the control reads module
  // paths of at most 127 characters, and the build tree may lie deeper.
  std::ifstream record(VT_BENCH_INSTALLED_RECORD);
  std::string dir;
  if (!std::getline(record, dir) || dir.empty()) {
    std::fprintf(stderr, "no installed modules folder named in %s: build the preset first\n",
                 VT_BENCH_INSTALLED_RECORD);
    std::exit(2);
  }
  return (std::filesystem::path(dir) / ("VtBenchKey" VT_MODULE_SUFFIX)).u16string();
}

namespace {
// Codes whose second digit is not 1: a key found in a type such as 01 or 21
// ends a walk early, which would measure less than the walk.
int codeFor(int index) {
  const int slot = index % 90;
  return slot / 9 * 10 + (slot % 9 == 0 ? 0 : slot % 9 + 1);
}

std::u16string subkeyFor(int index) {
  const int code = codeFor(index);
  // Seven characters, the code in the last two; the index keeps names unique.
  std::u16string name = u"B";
  for (int d : {1000, 100, 10, 1}) name += static_cast<char16_t>(u'0' + (index / d) % 10);
  name += static_cast<char16_t>(u'0' + code / 10);
  name += static_cast<char16_t>(u'0' + code % 10);
  return name;
}
}  // namespace

namespace {
std::vector<BareType> bareTypes(int types, const std::u16string& module) {
  const std::string path = std::filesystem::path(module).string();
  std::vector<BareType> out;
  for (int i = 0; i < types; ++i) out.push_back({subkeyFor(i), path, path, "1.0", 52});
  return out;
}
}  // namespace

BenchWorld::BenchWorld(int types)
    : env{registry, systemModuleLoader(), DiagnosticLog::system()},
      control(env),
      modulePath(benchModulePath()),
      floor(bareTypes(types, modulePath)) {
  for (int i = 0; i < types; ++i) {
    const std::u16string path = std::u16string(kConfigKeyPath) + u"\\" + subkeyFor(i);
    writeString(registry, Hive::LocalMachine, path, u"TEVHardCtrlPath", modulePath);
    writeString(registry, Hive::LocalMachine, path, u"TEVSoftCtrlPath", modulePath);
    writeString(registry, Hive::LocalMachine, path, u"TEVCtrlEdition", u"1.0");
    writeDword(registry, Hive::LocalMachine, path, u"TEVMID", 52);
  }
  // As the native messaging host does once its configuration is loaded.
  registry.seal(Hive::LocalMachine);
}

}  // namespace vt::bench
