// The key-type table under HKLM\SOFTWARE\Orvane\CertDllConfig: one subkey per
// key type, whose sixth and seventh characters are its type code. Nothing is
// cached; every call reads the registry afresh and closes what it opened. A
// key type's subkey is opened once for all of its values, which are read
// straight into the caller's record: a lookup allocates nothing.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_type_config.h"
#include "platform/registry.h"

namespace vt {

constexpr std::u16string_view kConfigKeyPath = u"SOFTWARE\\Orvane\\CertDllConfig";
constexpr uint32_t kDefaultMid = 52;

// A key type as a walk found it: its code, and the subkey that a lookup of
// that code finds first (so that the visit need not enumerate again).
struct KeyTypeRef {
  KeyTypeRef(std::u16string_view c) : code(c) {}
  KeyTypeRef(const std::u16string& c) : code(c) {}
  KeyTypeRef(const char16_t* c) : code(c) {}
  KeyTypeRef(std::u16string_view c, const std::u16string* first) : code(c), firstSubkey(first) {}
  std::u16string_view code;
  const std::u16string* firstSubkey = nullptr;  // null: not known, or no subkey has the code
};

// What one enumeration of the table gives a walk: the qualifying codes in
// index order, and for each code the first subkey a lookup would find.
class KeyTypeIndex {
 public:
  const std::vector<std::u16string>& codes() const { return codes_; }
  // Null when no subkey carries the code.
  const std::u16string* firstSubkeyFor(std::u16string_view code) const;

 private:
  friend class KeyTypeRegistry;
  std::vector<std::u16string> codes_;
  // Keyed by the two units a lookup compares (NUL where the code is shorter).
  std::map<std::u16string, std::u16string> first_;
};

class KeyTypeRegistry {
 public:
  explicit KeyTypeRegistry(Registry& registry) : registry_(registry) {}

  // The first subkey (in index order) whose sixth and seventh units equal the
  // first two units of `type`, terminators included. False leaves `config` as it was.
  // Through a walk's reference the subkey it names is read at once (when it
  // has gone since the walk's enumeration, the lookup by code runs).
  bool findType(const KeyTypeRef& type, KeyTypeConfig& config) const;
  // One enumeration: what countTypes and listTypes give, and each code's
  // first subkey.
  KeyTypeIndex indexTypes() const;
  // The number of qualifying subkeys: seven characters, a code reading 0..99.
  uint32_t countTypes() const;
  // Fills up to `capacity` records in enumeration order; always true.
  bool listTypes(KeyTypeConfig* configs, uint32_t capacity) const;

  // REG_SZ of at most 256 bytes; the empty string in every other case.
  std::u16string readRegistryString(Hive root, std::u16string_view subkeyPath, std::u16string_view valueName) const;
  // REG_DWORD, or `defaultValue`.
  uint32_t readRegistryDword(Hive root, std::u16string_view subkeyPath, std::u16string_view valueName,
                             uint32_t defaultValue) const;

  // The qualifying rule: exactly seven characters, and the last two read as
  // atoi reads them (in the thread's ANSI code page) give 0 to 99.
  static bool qualifies(std::u16string_view name);

 private:
  template <class Visit>
  void enumerate(Visit visit) const;
  bool findByCode(std::u16string_view type, KeyTypeConfig& config) const;
  static void readConfig(SubkeyValues& values, KeyTypeConfig& config);
  template <class Read>
  static RegStatus readConfigFrom(Read read, KeyTypeConfig& config);

  Registry& registry_;
};

}  // namespace vt
