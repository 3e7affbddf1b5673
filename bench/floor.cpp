#include "floor.h"

#include <cstring>
#include <map>

#include "core/key_type_registry.h"

namespace vt::bench {

std::u16string Floor::readValues(const std::u16string& subkeyPath) {
  // The four values with one open of the subkey, each into a fixed buffer.
  char16_t edition[128], hard[128], soft[128];
  uint32_t mid = 0;
  ValueRead reads[] = {{u"TEVCtrlEdition", edition, sizeof edition},
                       {u"TEVHardCtrlPath", hard, sizeof hard},
                       {u"TEVMID", &mid, 4},
                       {u"TEVSoftCtrlPath", soft, sizeof soft}};
  if (registry_.readValues(Hive::LocalMachine, subkeyPath, reads, 4) != kRegOk) return {};
  const ValueRead& h = reads[1];
  if (h.status != kRegOk || h.type != RegType::Sz) return {};
  const std::u16string_view units(hard, h.size / 2);
  return std::u16string(units.substr(0, units.find(u'\0')));
}

std::u16string Floor::findModule(std::u16string_view code) {
  std::unique_ptr<RegKey> key;
  registry_.openKey(Hive::LocalMachine, kConfigKeyPath, RegAccess::EnumerateSubKeys, key);
  if (!key) return {};
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    if (key->enumSubkey(i, name) != kRegOk) return {};
    if (name.size() == 7 && std::u16string_view(name).substr(5) == code)
      return readValues(std::u16string(kConfigKeyPath) + u"\\" + name);
  }
}

std::vector<std::u16string> Floor::listModules() {
  // One enumeration of the names; each type's module from the first subkey
  // of its code, four values read a type.
  std::vector<std::u16string> names;
  std::map<std::u16string, std::u16string> firstOfCode;
  std::unique_ptr<RegKey> key;
  registry_.openKey(Hive::LocalMachine, kConfigKeyPath, RegAccess::EnumerateSubKeys, key);
  if (!key) return {};
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    if (key->enumSubkey(i, name) != kRegOk) break;
    if (name.size() != 7) continue;
    firstOfCode.emplace(name.substr(5), name);
    names.push_back(name.substr(5));
  }
  std::vector<std::u16string> paths;
  for (const std::u16string& code : names)
    paths.push_back(readValues(std::u16string(kConfigKeyPath) + u"\\" + firstOfCode[code]));
  return paths;
}

}  // namespace vt::bench
