#include "core/key_type_registry.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/codepage.h"

namespace vt {

namespace {
constexpr uint32_t kValueLimitBytes = 256;  // 127 characters and the terminator
constexpr std::size_t kPathUnits = 260;     // the subkey path buffer, terminator included

// The subkey path in its 260-unit buffer, on the stack. A name that would not
// fit is passed over as though it did not match: it cannot name a usable key type.
class SubkeyPath {
 public:
  static bool fits(std::u16string_view name) { return kConfigKeyPath.size() + 1 + name.size() < kPathUnits; }
  bool build(std::u16string_view name) {
    size_ = kConfigKeyPath.size() + 1 + name.size();
    if (size_ >= kPathUnits) return false;
    char16_t* end = std::copy(kConfigKeyPath.begin(), kConfigKeyPath.end(), units_);
    *end++ = u'\\';
    std::copy(name.begin(), name.end(), end);
    return true;
  }
  std::u16string_view view() const { return {units_, size_}; }

 private:
  char16_t units_[kPathUnits];
  std::size_t size_ = 0;
};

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
char16_t unitOr(std::u16string_view s, std::size_t at) { return at < s.size() ? s[at] : u'\0'; }
std::u16string lookupKeyOfCode(std::u16string_view type) { return {unitOr(type, 0), unitOr(type, 1)}; }
std::u16string lookupKeyOfName(std::u16string_view name) { return {unitOr(name, 5), unitOr(name, 6)}; }

// Where the first NUL of `units` is (or its end).
std::size_t firstNul(const char16_t* units, std::size_t count) {
  const std::size_t at = std::u16string_view(units, count).find(u'\0');
  return at == std::u16string_view::npos ? count : at;
}

// A REG_SZ value read into its record's buffer: the text as stored, up to
// its first NUL (a value of 256 bytes without a terminator ends at the
// buffer's end); empty in every other case.
void takeString(const ValueRead& read, ConfigText& text) {
  if (read.status != kRegOk || read.type != RegType::Sz) return text.clear();
  text.setSize(firstNul(text.buffer(), read.size / 2));  // an odd last byte is no whole unit
}
uint32_t takeDword(const ValueRead& read, uint32_t value, uint32_t defaultValue) {
  return read.status == kRegOk && read.type == RegType::Dword && read.size == 4 ? value : defaultValue;
}
}  // namespace

const std::u16string* KeyTypeIndex::firstSubkeyFor(std::u16string_view code) const {
  const auto it = first_.find(lookupKeyOfCode(code));
  return it == first_.end() ? nullptr : &it->second;
}

KeyTypeIndex KeyTypeRegistry::indexTypes() const {
  KeyTypeIndex index;
  enumerate([&](std::u16string_view name, SubkeyValues&) {
    if (qualifies(name)) index.codes_.emplace_back(name.substr(5, 15));
    // The first name of each lookup key whose path fits, as findType takes it.
    if (SubkeyPath::fits(name)) index.first_.emplace(lookupKeyOfName(name), name);  // keeps the first
    return true;
  });
  return index;
}

bool KeyTypeRegistry::findType(const KeyTypeRef& type, KeyTypeConfig& config) const {
  if (type.firstSubkey) {
    SubkeyPath path;
    if (path.build(*type.firstSubkey) && readConfigFrom(
                                             [&](ValueRead* reads, std::size_t count) {
                                               return registry_.readValues(Hive::LocalMachine, path.view(), reads,
                                                                           count);
                                             },
                                             config) == kRegOk)
      return true;
  }
  return findByCode(type.code, config);
}

template <class Visit>
void KeyTypeRegistry::enumerate(Visit visit) const {
  struct Visitor final : SubkeyVisitor {
    explicit Visitor(Visit& v) : visit_(v) {}
    bool visit(std::u16string_view name, SubkeyValues& values) override { return visit_(name, values); }
    Visit& visit_;
  } visitor(visit);
  // Opened (or created, empty) with the right to enumerate only; with no
  // handle the enumeration simply yields nothing.
  registry_.visitSubkeys(Hive::LocalMachine, kConfigKeyPath, true, visitor);
}

bool KeyTypeRegistry::qualifies(std::u16string_view name) {
  if (name.size() != 7) return false;
  const long code = atoiLike(toThreadAnsi(name.substr(5)));
  return code >= 0 && code <= 99;
}

// The subkey is opened once for its four values, from the table the walk
// has open: a key gone meanwhile reads as one without them, as four opens
// of their own would have.
void KeyTypeRegistry::readConfig(SubkeyValues& values, KeyTypeConfig& config) {
  if (readConfigFrom([&](ValueRead* reads, std::size_t count) { return values.read(reads, count); }, config) ==
      kRegOk)
    return;
  config.ctrlEdition.clear();
  config.hardCtrlPath.clear();
  config.mid = kDefaultMid;
  config.softCtrlPath.clear();
}

// One open of the subkey, and each value read straight into the record.
template <class Read>
RegStatus KeyTypeRegistry::readConfigFrom(Read read, KeyTypeConfig& config) {
  uint32_t mid = 0;
  ValueRead reads[] = {
      {u"TEVCtrlEdition", config.ctrlEdition.buffer(), kValueLimitBytes},
      {u"TEVHardCtrlPath", config.hardCtrlPath.buffer(), kValueLimitBytes},
      {u"TEVMID", &mid, 4},
      {u"TEVSoftCtrlPath", config.softCtrlPath.buffer(), kValueLimitBytes},
  };
  const RegStatus s = read(reads, std::size(reads));
  if (s != kRegOk) return s;
  takeString(reads[0], config.ctrlEdition);
  takeString(reads[1], config.hardCtrlPath);
  config.mid = takeDword(reads[2], mid, kDefaultMid);
  takeString(reads[3], config.softCtrlPath);
  return kRegOk;
}

bool KeyTypeRegistry::findByCode(std::u16string_view type, KeyTypeConfig& config) const {
  const char16_t want0 = unitOr(type, 0), want1 = unitOr(type, 1);
  bool found = false;
  enumerate([&](std::u16string_view name, SubkeyValues& values) {
    if (unitOr(name, 5) != want0 || unitOr(name, 6) != want1) return true;
    if (!SubkeyPath::fits(name)) return true;
    readConfig(values, config);
    found = true;
    return false;
  });
  return found;
}

uint32_t KeyTypeRegistry::countTypes() const {
  uint32_t count = 0;
  enumerate([&](std::u16string_view name, SubkeyValues&) {
    if (qualifies(name)) ++count;
    return true;
  });
  return count;
}

bool KeyTypeRegistry::listTypes(KeyTypeConfig* configs, uint32_t capacity) const {
  uint32_t written = 0;
  enumerate([&](std::u16string_view name, SubkeyValues& values) {
    // Names found once the array is full are passed over; the walk runs on.
    if (written < capacity && qualifies(name)) {
      KeyTypeConfig& c = configs[written++];  // a seven-character name's path always fits
      readConfig(values, c);
      c.typeCode = name.substr(5, 15);  // a 16-unit field
    }
    return true;
  });
  return true;
}

std::u16string KeyTypeRegistry::readRegistryString(Hive root, std::u16string_view subkeyPath,
                                                   std::u16string_view valueName) const {
  ConfigText text;
  const std::u16string name(valueName);
  ValueRead read{name.c_str(), text.buffer(), kValueLimitBytes};
  if (registry_.readValues(root, subkeyPath, &read, 1) != kRegOk) return {};
  takeString(read, text);
  return std::u16string(text.view());
}

uint32_t KeyTypeRegistry::readRegistryDword(Hive root, std::u16string_view subkeyPath,
                                            std::u16string_view valueName, uint32_t defaultValue) const {
  uint32_t value = 0;
  const std::u16string name(valueName);
  ValueRead read{name.c_str(), &value, 4};
  if (registry_.readValues(root, subkeyPath, &read, 1) != kRegOk) return defaultValue;
  return takeDword(read, value, defaultValue);
}

}  // namespace vt
