// The key-type table under HKLM\SOFTWARE\Orvane\CertDllConfig: one subkey per
// key type, whose sixth and seventh characters are its type code. Nothing is
// cached; every call reads the registry afresh and closes what it opened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_type_config.h"
#include "platform/registry.h"

namespace vt {

constexpr std::u16string_view kConfigKeyPath = u"SOFTWARE\\Orvane\\CertDllConfig";
constexpr uint32_t kDefaultMid = 52;

class KeyTypeRegistry {
 public:
  explicit KeyTypeRegistry(Registry& registry) : registry_(registry) {}

  // The first subkey (in index order) whose sixth and seventh units equal the
  // first two units of `type`, terminators included. False leaves `config` as it was.
  bool findType(std::u16string_view type, KeyTypeConfig& config) const;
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
  void readConfig(std::u16string_view name, KeyTypeConfig& config) const;

  Registry& registry_;
};

}  // namespace vt
