// Convenience reads and writes over any Registry.
#include <cstring>

#include "platform/registry.h"

namespace vt {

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
  value.assign(data.size() / 2, u'\0');
  std::memcpy(value.data(), data.data(), value.size() * 2);
  value.resize(std::char_traits<char16_t>::length(value.c_str()));
  return true;
}

}  // namespace vt
