#include "core/key_type_registry.h"

#include <cstring>
#include <memory>

#include "platform/codepage.h"

namespace vt {

namespace {
constexpr uint32_t kValueLimitBytes = 256;  // 127 characters and the terminator
constexpr std::size_t kPathUnits = 260;     // the subkey path buffer, terminator included

// The subkey path in its 260-unit buffer. A name that would not fit is passed
// over as though it did not match: it cannot name a usable key type.
bool buildSubkeyPath(std::u16string_view name, std::u16string& path) {
  path.assign(kConfigKeyPath);
  path += u'\\';
  path += name;
  return path.size() < kPathUnits;
}

// atoi over 8-bit text: leading white space, an optional sign, decimal digits.
long atoiLike(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
  return negative ? -value : value;
}
// Two units of each side, terminators included: a short type code compares
// its NULs, a short name contributes NULs.
std::u16string lookupKeyOfCode(std::u16string_view type) {
  return {type.size() > 0 ? type[0] : u'\0', type.size() > 1 ? type[1] : u'\0'};
}
std::u16string lookupKeyOfName(std::u16string_view name) {
  return {name.size() > 5 ? name[5] : u'\0', name.size() > 6 ? name[6] : u'\0'};
}
}  // namespace

const std::u16string* KeyTypeIndex::firstSubkeyFor(std::u16string_view code) const {
  const auto it = first_.find(lookupKeyOfCode(code));
  return it == first_.end() ? nullptr : &it->second;
}

KeyTypeIndex KeyTypeRegistry::indexTypes() const {
  KeyTypeIndex index;
  enumerate([&](const std::u16string& name) {
    if (qualifies(name)) index.codes_.push_back(name.substr(5, 15));
    // The first name of each lookup key whose path fits, as findType takes it.
    std::u16string path;
    const std::u16string key = lookupKeyOfName(name);
    if (buildSubkeyPath(name, path)) index.first_.emplace(key, name);  // keeps the first
    return true;
  });
  return index;
}

bool KeyTypeRegistry::findType(const KeyTypeRef& type, KeyTypeConfig& config) const {
  if (type.firstSubkey) {
    std::u16string path;
    std::unique_ptr<RegKey> key;
    if (buildSubkeyPath(*type.firstSubkey, path) &&
        registry_.openKey(Hive::LocalMachine, path, RegAccess::QueryValue, key) == kRegOk && key) {
      readConfigFrom(*key, config);
      return true;
    }
  }
  return findByCode(type.code, config);
}

template <class Visit>
void KeyTypeRegistry::enumerate(Visit visit) const {
  std::unique_ptr<RegKey> key;
  // Opened (or created, empty) with the right to enumerate only; with no
  // handle the enumeration simply yields nothing.
  registry_.createKey(Hive::LocalMachine, kConfigKeyPath, RegAccess::EnumerateSubKeys, key);
  if (!key) return;
  for (uint32_t index = 0;; ++index) {
    std::u16string name;
    if (key->enumSubkey(index, name) != kRegOk) break;
    if (!visit(name)) break;
  }
}

bool KeyTypeRegistry::qualifies(std::u16string_view name) {
  if (name.size() != 7) return false;
  const long code = atoiLike(toThreadAnsi(name.substr(5)));
  return code >= 0 && code <= 99;
}

// The subkey is opened once for its four values: a key gone meanwhile reads
// as one without them, as four opens of their own would have.
void KeyTypeRegistry::readConfig(std::u16string_view path, KeyTypeConfig& config) const {
  std::unique_ptr<RegKey> key;
  if (registry_.openKey(Hive::LocalMachine, path, RegAccess::QueryValue, key) != kRegOk || !key) {
    config.ctrlEdition.clear();
    config.hardCtrlPath.clear();
    config.mid = kDefaultMid;
    config.softCtrlPath.clear();
    return;
  }
  readConfigFrom(*key, config);
}

void KeyTypeRegistry::readConfigFrom(RegKey& key, KeyTypeConfig& config) {
  config.ctrlEdition = stringValue(key, u"TEVCtrlEdition");
  config.hardCtrlPath = stringValue(key, u"TEVHardCtrlPath");
  config.mid = dwordValue(key, u"TEVMID", kDefaultMid);
  config.softCtrlPath = stringValue(key, u"TEVSoftCtrlPath");
}

bool KeyTypeRegistry::findByCode(std::u16string_view type, KeyTypeConfig& config) const {
  const std::u16string want = lookupKeyOfCode(type);
  bool found = false;
  enumerate([&](const std::u16string& name) {
    if (lookupKeyOfName(name) != want) return true;
    std::u16string path;
    if (!buildSubkeyPath(name, path)) return true;
    readConfig(path, config);
    found = true;
    return false;
  });
  return found;
}

uint32_t KeyTypeRegistry::countTypes() const {
  uint32_t count = 0;
  enumerate([&](const std::u16string& name) {
    if (qualifies(name)) ++count;
    return true;
  });
  return count;
}

bool KeyTypeRegistry::listTypes(KeyTypeConfig* configs, uint32_t capacity) const {
  uint32_t written = 0;
  enumerate([&](const std::u16string& name) {
    // Names found once the array is full are passed over; the walk runs on.
    if (written < capacity && qualifies(name)) {
      std::u16string path;
      buildSubkeyPath(name, path);  // a seven-character name always fits
      KeyTypeConfig& c = configs[written++];
      readConfig(path, c);
      c.typeCode = name.substr(5, 15);  // a 16-unit field
    }
    return true;
  });
  return true;
}

std::u16string KeyTypeRegistry::stringValue(RegKey& key, std::u16string_view valueName) {
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  if (key.queryValue(valueName, type, data, kValueLimitBytes) != kRegOk || type != RegType::Sz) return {};
  // The value as stored, up to its first NUL (the 260-unit field is zeroed,
  // so a value of 256 bytes without a terminator still ends there).
  std::u16string text = unitsOf(data);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

uint32_t KeyTypeRegistry::dwordValue(RegKey& key, std::u16string_view valueName, uint32_t defaultValue) {
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  if (key.queryValue(valueName, type, data, 4) != kRegOk || type != RegType::Dword || data.size() != 4)
    return defaultValue;
  uint32_t value;
  std::memcpy(&value, data.data(), 4);
  return value;
}

std::u16string KeyTypeRegistry::readRegistryString(Hive root, std::u16string_view subkeyPath,
                                                   std::u16string_view valueName) const {
  std::unique_ptr<RegKey> key;
  if (registry_.openKey(root, subkeyPath, RegAccess::QueryValue, key) != kRegOk || !key) return {};
  return stringValue(*key, valueName);
}

uint32_t KeyTypeRegistry::readRegistryDword(Hive root, std::u16string_view subkeyPath,
                                            std::u16string_view valueName, uint32_t defaultValue) const {
  std::unique_ptr<RegKey> key;
  if (registry_.openKey(root, subkeyPath, RegAccess::QueryValue, key) != kRegOk || !key) return defaultValue;
  return dwordValue(*key, valueName, defaultValue);
}

}  // namespace vt
