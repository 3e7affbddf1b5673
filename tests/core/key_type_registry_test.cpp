// The key-type table: lookup by the two-unit compare, the qualifying rule for
// counting and listing, value limits and defaults.
#include "core/key_type_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include "platform/memory_registry.h"
#include "support/control_fixture.h"
#include "support/forwarding_registry.h"

// Allocations counted on this thread while a test asks, so that a lookup can
// be shown to make none. Not under a sanitizer, whose own operator new keeps
// its checks; the test is skipped there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VT_COUNTS_ALLOCATIONS 1
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace
void* operator new(std::size_t size) {
  if (t_counting) ++t_allocations;
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
// The library's operator delete frees with free(), as ever; left as it is, it
// also stays the one a memory checker such as valgrind pairs with its own new.
#endif

namespace vt {
// A record's text as a failing expectation prints it.
inline void PrintTo(const ConfigText& text, std::ostream* os) {
  *os << ::testing::PrintToString(std::u16string(text.view()));
}
}  // namespace vt

namespace vt::test {
namespace {

class KeyTypeRegistryTest : public ::testing::Test {
 protected:
  std::u16string path(const std::u16string& subkey) { return std::u16string(kConfigKeyPath) + u"\\" + subkey; }
  // Subkeys in this order (the in-memory registry keeps insertion order),
  // each with its own subkey name as the hard path so a match can be told.
  void add(std::initializer_list<std::u16string> subkeys) {
    for (const auto& s : subkeys) writeString(registry, Hive::LocalMachine, path(s), u"TEVHardCtrlPath", s);
  }
  std::u16string found(std::u16string_view type) {
    KeyTypeConfig c;
    return table.findType(type, c) ? std::u16string(c.hardCtrlPath.view()) : u"(none)";
  }
  std::vector<std::u16string> listed() {
    std::vector<KeyTypeConfig> configs(table.countTypes());
    table.listTypes(configs.data(), static_cast<uint32_t>(configs.size()));
    std::vector<std::u16string> out;
    for (const auto& c : configs) out.push_back(c.typeCode + u"=" + std::u16string(c.hardCtrlPath.view()));
    return out;
  }

  MemoryRegistry registry;
  KeyTypeRegistry table{registry};
};

struct FindCase {
  const char* name;
  std::initializer_list<std::u16string> subkeys;
  std::u16string type;
  std::u16string expected;
};

TEST_F(KeyTypeRegistryTest, FindTypeComparesTwoUnitsWithTerminators) {
  const FindCase cases[] = {
      {"first of two with the same code, in index order", {u"AAAAA01", u"BBBBB01"}, u"01", u"AAAAA01"},
      {"eight characters still match on the sixth and seventh", {u"AAAAA019"}, u"01", u"AAAAA019"},
      {"three characters match on the first two", {u"AAAAA01"}, u"012", u"AAAAA01"},
      {"case-sensitive", {u"AAAAAab"}, u"AB", u"(none)"},
      {"one character matches a six-character name", {u"AAAAA5X", u"AAAAA5"}, u"5", u"AAAAA5"},
      {"one character does not match a seven-character name", {u"AAAAA5X"}, u"5", u"(none)"},
      {"empty code matches a name of five characters or fewer", {u"AAAAA01", u"AAAAA"}, u"", u"AAAAA"},
      {"empty code matches a short name", {u"AB"}, u"", u"AB"},
      {"no match", {u"AAAAA01"}, u"02", u"(none)"},
      {"no configured type", {}, u"01", u"(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry.clear();
    add(c.subkeys);
    EXPECT_EQ(found(c.type), c.expected);
  }
}

TEST_F(KeyTypeRegistryTest, CountAndListTakeSevenCharacterNamesWhoseCodeReads0To99) {
  add({u"AAAAA01", u"AAAAA019", u"BBBBBxy", u"CCCCC-5", u"DDDDD+5", u"EEEEE 7", u"FFFFF01", u"GGGGG99", u"HHHH"});
  EXPECT_EQ(table.countTypes(), 6u);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{u"01=AAAAA01", u"xy=BBBBBxy", u"+5=DDDDD+5", u" 7=EEEEE 7",
                                                   u"01=FFFFF01", u"99=GGGGG99"}));
  // A walk that looks listed codes up again reaches the first of two alike.
  EXPECT_EQ(found(u"01"), u"AAAAA01");
}

TEST_F(KeyTypeRegistryTest, ListStopsFillingAtCapacityButRunsToTheEnd) {
  add({u"AAAAA01", u"AAAAA02", u"AAAAA03"});
  std::vector<KeyTypeConfig> configs(2);
  EXPECT_TRUE(table.listTypes(configs.data(), 2));
  EXPECT_EQ(configs[0].typeCode, u"01");
  EXPECT_EQ(configs[1].typeCode, u"02");
  EXPECT_TRUE(table.listTypes(nullptr, 0)) << "capacity 0 writes nothing";
}

TEST_F(KeyTypeRegistryTest, ValuesTakeTheirLimitsAndDefaults) {
  const std::u16string p = path(u"KeyAA01");
  writeString(registry, Hive::LocalMachine, p, u"TEVCtrlEdition", u"3.1");
  writeString(registry, Hive::LocalMachine, p, u"TEVSoftCtrlPath", std::u16string(127, u's'));
  writeString(registry, Hive::LocalMachine, p, u"TEVHardCtrlPath", std::u16string(128, u'h'));
  KeyTypeConfig c;
  ASSERT_TRUE(table.findType(u"01", c));
  EXPECT_EQ(c.mid, 52u) << "TEVMID absent";
  EXPECT_EQ(c.ctrlEdition, u"3.1");
  EXPECT_EQ(c.softCtrlPath, std::u16string(127, u's')) << "127 characters and the NUL fill 256 bytes";
  EXPECT_EQ(c.hardCtrlPath, u"") << "128 characters exceed the 256-byte limit";
  EXPECT_EQ(c.typeCode, u"") << "findType leaves typeCode alone";

  std::unique_ptr<RegKey> key;
  registry.createKey(Hive::LocalMachine, p, RegAccess::ReadWrite, key);
  const char16_t expand[] = u"%SystemRoot%\\k.dll";
  key->setValue(u"TEVHardCtrlPath", RegType::ExpandSz, expand, sizeof expand);
  key->setValue(u"TEVMID", RegType::Sz, u"7", 4);
  KeyTypeConfig d;
  ASSERT_TRUE(table.findType(u"01", d));
  EXPECT_EQ(d.hardCtrlPath, u"") << "REG_EXPAND_SZ is not REG_SZ";
  EXPECT_EQ(d.mid, 52u) << "TEVMID of another type";
  writeDword(registry, Hive::LocalMachine, p, u"TEVMID", 7);
  ASSERT_TRUE(table.findType(u"01", d));
  EXPECT_EQ(d.mid, 7u);
}

TEST_F(KeyTypeRegistryTest, ZeroLengthValuesReadAsEmpty) {
  // A REG_SZ of no bytes at all (regedit's hex(1): with no data): the
  // registry hands back no buffer, and nothing may be copied from it.
  const std::u16string p = path(u"KeyAA01");
  writeString(registry, Hive::LocalMachine, p, u"TEVCtrlEdition", u"3.1");
  std::unique_ptr<RegKey> key;
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, p, RegAccess::ReadWrite, key), kRegOk);
  ASSERT_EQ(key->setValue(u"TEVHardCtrlPath", RegType::Sz, nullptr, 0), kRegOk);
  ASSERT_EQ(key->setValue(u"TEVMID", RegType::Dword, nullptr, 0), kRegOk);
  KeyTypeConfig c;
  ASSERT_TRUE(table.findType(u"01", c));
  EXPECT_EQ(c.hardCtrlPath, u"");
  EXPECT_EQ(c.ctrlEdition, u"3.1") << "the other values are still read";
  EXPECT_EQ(c.mid, 52u) << "a DWORD of no bytes is the default";
}

TEST_F(KeyTypeRegistryTest, AMissingKeyIsCreatedEmptyWhenAllowed) {
  EXPECT_EQ(table.countTypes(), 0u);
  std::unique_ptr<RegKey> key;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, kConfigKeyPath, RegAccess::QueryValue, key), kRegOk);
}

TEST_F(KeyTypeRegistryTest, NoKeyAndNoRightToCreateItMeansNoTypes) {
  registry.setReadOnly(Hive::LocalMachine, true);
  KeyTypeConfig c;
  EXPECT_FALSE(table.findType(u"01", c));
  EXPECT_EQ(table.countTypes(), 0u);
  EXPECT_TRUE(table.listTypes(nullptr, 0));
}

TEST_F(KeyTypeRegistryTest, ASubkeyWhosePathWouldNotFitIsPassedOver) {
  // The path buffer holds 259 characters: the key path, a backslash, the name.
  const std::size_t room = 259 - kConfigKeyPath.size() - 1;
  std::u16string tooLong(room + 1, u'a');
  tooLong.replace(5, 2, u"01");
  std::u16string fits(room, u'b');
  fits.replace(5, 2, u"01");
  writeString(registry, Hive::LocalMachine, path(tooLong), u"TEVHardCtrlPath", u"too long");
  writeString(registry, Hive::LocalMachine, path(fits), u"TEVHardCtrlPath", u"fits");
  EXPECT_EQ(found(u"01"), u"fits");
}

// Counts the opens of each key (openKey and createKey alike).
class CountingRegistry : public ForwardingRegistry {
 public:
  using ForwardingRegistry::ForwardingRegistry;
  RegStatus createKey(Hive h, std::u16string_view p, RegAccess a, std::unique_ptr<RegKey>& k) override {
    ++opens[std::u16string(p)];
    return ForwardingRegistry::createKey(h, p, a, k);
  }
  RegStatus openKey(Hive h, std::u16string_view p, RegAccess a, std::unique_ptr<RegKey>& k) override {
    ++opens[std::u16string(p)];
    return ForwardingRegistry::openKey(h, p, a, k);
  }
  std::map<std::u16string, int> opens;
};

TEST_F(KeyTypeRegistryTest, ALookupOpensTheKeyTypesSubkeyOnceForAllItsValues) {
  // Two types, every value set, so that each of the four reads has data.
  for (const char16_t* name : {u"KeyAA01", u"KeyBB02"}) {
    const std::u16string p = path(name);
    writeString(registry, Hive::LocalMachine, p, u"TEVHardCtrlPath", std::u16string(name) + u".hard");
    writeString(registry, Hive::LocalMachine, p, u"TEVSoftCtrlPath", std::u16string(name) + u".soft");
    writeString(registry, Hive::LocalMachine, p, u"TEVCtrlEdition", u"1.0");
    writeDword(registry, Hive::LocalMachine, p, u"TEVMID", 7);
  }
  CountingRegistry counting(registry);
  KeyTypeRegistry counted(counting);
  const KeyTypeIndex index = counted.indexTypes();
  struct Case {
    const char* name;
    KeyTypeRef ref;
    const char16_t* subkey;
  };
  const Case cases[] = {
      {"by code", KeyTypeRef(u"02"), u"KeyBB02"},
      {"through a walk's reference", KeyTypeRef(u"01", index.firstSubkeyFor(u"01")), u"KeyAA01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counting.opens.clear();
    KeyTypeConfig config;
    ASSERT_TRUE(counted.findType(c.ref, config));
    EXPECT_EQ(config.hardCtrlPath, std::u16string(c.subkey) + u".hard");
    EXPECT_EQ(config.softCtrlPath, std::u16string(c.subkey) + u".soft");
    EXPECT_EQ(config.ctrlEdition, u"1.0");
    EXPECT_EQ(config.mid, 7u);
    EXPECT_EQ(counting.opens[path(c.subkey)], 1) << "the subkey is opened once, not once per value";
  }
  counting.opens.clear();
  KeyTypeConfig listed[2];
  counted.listTypes(listed, 2);
  EXPECT_EQ(listed[1].hardCtrlPath, u"KeyBB02.hard");
  EXPECT_EQ(counting.opens[path(u"KeyAA01")], 1) << "listing opens each subkey once";
  EXPECT_EQ(counting.opens[path(u"KeyBB02")], 1) << "listing opens each subkey once";
}

// A lookup reads its values straight into the record: it allocates nothing,
// whether the registry is sealed (read without its lock) or open, by code or
// through a walk's reference, with values as long as a record holds.
TEST_F(KeyTypeRegistryTest, ALookupAllocatesNothing) {
#ifndef VT_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "a sanitizer's operator new is not counted";
#else
  for (const char16_t* name : {u"KeyAA01", u"KeyBB02"}) {
    const std::u16string p = path(name);
    writeString(registry, Hive::LocalMachine, p, u"TEVHardCtrlPath", std::u16string(127, u'h'));
    writeString(registry, Hive::LocalMachine, p, u"TEVSoftCtrlPath", std::u16string(127, u's'));
    writeString(registry, Hive::LocalMachine, p, u"TEVCtrlEdition", u"1.0.0.1234");
    writeDword(registry, Hive::LocalMachine, p, u"TEVMID", 7);
  }
  const KeyTypeIndex index = table.indexTypes();
  const struct {
    const char* name;
    bool sealed;
    KeyTypeRef ref;
  } cases[] = {
      {"by code, the registry open", false, KeyTypeRef(u"02")},
      {"through a walk's reference, the registry open", false, KeyTypeRef(u"02", index.firstSubkeyFor(u"02"))},
      {"by code, the registry sealed", true, KeyTypeRef(u"02")},
      {"through a walk's reference, the registry sealed", true, KeyTypeRef(u"02", index.firstSubkeyFor(u"02"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sealed) registry.seal(Hive::LocalMachine);
    KeyTypeConfig config;
    t_allocations = 0;
    t_counting = true;
    const bool found = table.findType(c.ref, config);
    t_counting = false;
    ASSERT_TRUE(found);
    EXPECT_EQ(t_allocations, 0);
    EXPECT_EQ(config.hardCtrlPath, std::u16string(127, u'h'));
    EXPECT_EQ(config.mid, 7u);
  }
#endif
}

TEST_F(KeyTypeRegistryTest, ASubkeyGoneBeforeItsValuesAreReadReadsAsOneWithoutThem) {
  // A walk found it; it is gone when the lookup comes: the lookup by code
  // finds none, and a listing's record reads as a key type with no values.
  add({u"KeyAA01"});
  const KeyTypeIndex index = table.indexTypes();
  registry.deleteTree(Hive::LocalMachine, path(u"KeyAA01"));
  KeyTypeConfig c;
  ASSERT_TRUE(c.hardCtrlPath.assign(u"before"));
  EXPECT_FALSE(table.findType(KeyTypeRef(u"01", index.firstSubkeyFor(u"01")), c));
  EXPECT_EQ(c.hardCtrlPath, u"before") << "false leaves the record as it was";
}

}  // namespace
}  // namespace vt::test
