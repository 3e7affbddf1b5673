// Convenience reads and writes over any Registry.
#include <cstring>

#include "platform/registry.h"

namespace vt {

std::u16string unitsOf(const std::vector<uint8_t>& data) {
  std::u16string units(data.size() / 2, u'\0');
  // A zero-length value has no buffer at all: data() may be null, which
  // memcpy must never be given, even for no bytes.
  if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * 2);
  return units;
}

RegStatus Registry::readValues(Hive hive, std::u16string_view path, ValueRead* reads, std::size_t count) {
  std::unique_ptr<RegKey> key;
  const RegStatus s = openKey(hive, path, RegAccess::QueryValue, key);
  if (s != kRegOk) return s;
  std::vector<uint8_t> data;
  for (std::size_t i = 0; i < count; ++i) {
    ValueRead& r = reads[i];
    r.status = key->queryValue(r.name, r.type, data, r.capacity);
    r.size = static_cast<uint32_t>(data.size());
    if (r.status == kRegOk && !data.empty()) std::memcpy(r.data, data.data(), data.size());
  }
  return kRegOk;
}

RegStatus Registry::visitSubkeys(Hive hive, std::u16string_view path, bool create, SubkeyVisitor& visitor) {
  std::unique_ptr<RegKey> key;
  const RegStatus s = create ? createKey(hive, path, RegAccess::EnumerateSubKeys, key)
                             : openKey(hive, path, RegAccess::EnumerateSubKeys, key);
  if (s != kRegOk) return s;
  struct Values final : SubkeyValues {
    Values(Registry& r, Hive h, std::u16string_view p) : registry(r), hive(h), path(p) {}
    RegStatus read(ValueRead* reads, std::size_t count) override {
      return registry.readValues(hive, path, reads, count);
    }
    Registry& registry;
    Hive hive;
    std::u16string path;
  };
  std::u16string name;
  for (uint32_t index = 0; key->enumSubkey(index, name) == kRegOk; ++index) {
    std::u16string subkey(path);
    subkey += u'\\';
    subkey += name;
    Values values(*this, hive, subkey);
    if (!visitor.visit(name, values)) break;
  }
  return kRegOk;
}

RegStatus writeString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name,
                      std::u16string_view value) {
  std::unique_ptr<RegKey> key;
  RegStatus s = reg.createKey(hive, path, RegAccess::ReadWrite, key);
  if (s != kRegOk) return s;
  std::u16string withNul(value);
  withNul.push_back(u'\0');
  return key->setValue(name, RegType::Sz, withNul.data(), withNul.size() * 2);
}

RegStatus writeDword(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name, uint32_t value) {
  std::unique_ptr<RegKey> key;
  RegStatus s = reg.createKey(hive, path, RegAccess::ReadWrite, key);
  if (s != kRegOk) return s;
  return key->setValue(name, RegType::Dword, &value, 4);
}

bool readString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name, std::u16string& value) {
  std::unique_ptr<RegKey> key;
  if (reg.openKey(hive, path, RegAccess::QueryValue, key) != kRegOk) return false;
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  if (key->queryValue(name, type, data, 1u << 20) != kRegOk) return false;
  if (type != RegType::Sz && type != RegType::ExpandSz) return false;
  value = unitsOf(data);
  value.resize(std::char_traits<char16_t>::length(value.c_str()));
  return true;
}

RegStatus readMultiString(Registry& reg, Hive hive, std::u16string_view path, std::u16string_view name,
                          std::vector<std::u16string>& values, uint32_t limit) {
  values.clear();
  std::unique_ptr<RegKey> key;
  RegStatus s = reg.openKey(hive, path, RegAccess::QueryValue, key);
  if (s != kRegOk) return s;
  RegType type = RegType::None;
  std::vector<uint8_t> data;
  s = key->queryValue(name, type, data, limit);
  if (s != kRegOk) return s;
  if (type != RegType::MultiSz) return kRegWrongType;
  const std::u16string units = unitsOf(data);
  for (std::size_t start = 0; start < units.size();) {
    std::size_t end = units.find(u'\0', start);
    if (end == std::u16string::npos) end = units.size();
    if (end == start) break;  // the empty string that ends the list
    values.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  return kRegOk;
}

}  // namespace vt
