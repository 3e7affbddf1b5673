#include "floor.h"

#include <cstring>
#include <map>

#include "core/key_type_registry.h"

namespace vt::bench {

std::u16string Floor::readValues(const std::u16string& subkeyPath) {
  std::u16string hard;
  for (const char16_t* name : {u"TEVCtrlEdition", u"TEVHardCtrlPath", u"TEVMID", u"TEVSoftCtrlPath"}) {
    std::unique_ptr<RegKey> key;
    if (registry_.openKey(Hive::LocalMachine, subkeyPath, RegAccess::QueryValue, key) != kRegOk) continue;
    RegType type = RegType::None;
    std::vector<uint8_t> data;
    key->queryValue(name, type, data, 256);
    if (std::u16string_view(name) == u"TEVHardCtrlPath" && type == RegType::Sz) {
      hard.assign(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
      hard.resize(std::char_traits<char16_t>::length(hard.c_str()));
    }
  }
  return hard;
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
