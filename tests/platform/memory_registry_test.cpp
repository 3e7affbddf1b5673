// The in-memory registry: insertion order, case-insensitive names, deletion
// rules and the classes root.
#include "platform/memory_registry.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::vector<std::u16string> subkeys(Registry& r, Hive h, std::u16string_view path) {
  std::vector<std::u16string> names;
  std::unique_ptr<RegKey> key;
  if (r.openKey(h, path, RegAccess::EnumerateSubKeys, key) != kRegOk) return names;
  std::u16string n;
  for (uint32_t i = 0; key->enumSubkey(i, n) == kRegOk; ++i) names.push_back(n);
  return names;
}

TEST(MemoryRegistry, SubkeysKeepInsertionOrderAndNamesIgnoreCase) {
  MemoryRegistry r;
  writeString(r, Hive::LocalMachine, u"Soft\\B", u"v", u"1");
  writeString(r, Hive::LocalMachine, u"soft\\a", u"v", u"2");
  writeString(r, Hive::LocalMachine, u"SOFT\\b", u"V", u"3");
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"Soft"), (std::vector<std::u16string>{u"B", u"a"}));
  std::u16string v;
  ASSERT_TRUE(readString(r, Hive::LocalMachine, u"soft\\B", u"v", v));
  EXPECT_EQ(v, u"3");
  EXPECT_TRUE(subkeys(r, Hive::CurrentUser, u"Soft").empty()) << "hives are apart";
}

TEST(MemoryRegistry, QueryRespectsTheDataLimit) {
  MemoryRegistry r;
  writeString(r, Hive::LocalMachine, u"K", u"v", u"abc");  // 8 bytes with the NUL
  std::unique_ptr<RegKey> key;
  ASSERT_EQ(r.openKey(Hive::LocalMachine, u"K", RegAccess::QueryValue, key), kRegOk);
  RegType t;
  std::vector<uint8_t> d;
  EXPECT_EQ(key->queryValue(u"v", t, d, 7), kRegMoreData);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(key->queryValue(u"v", t, d, 8), kRegOk);
  EXPECT_EQ(d.size(), 8u);
  EXPECT_EQ(key->queryValue(u"missing", t, d, 8), kRegNotFound);
  EXPECT_EQ(key->setValue(u"v", RegType::Sz, "x", 1), kRegAccessDenied) << "opened for reading only";
}

TEST(MemoryRegistry, DeleteKeyRefusesSubkeysDeleteTreeTakesAll) {
  MemoryRegistry r;
  writeString(r, Hive::ClassesRoot, u"CLSID\\{X}\\InprocServer32", u"", u"a.dll");
  EXPECT_NE(r.deleteKey(Hive::ClassesRoot, u"CLSID\\{X}"), kRegOk);
  std::unique_ptr<RegKey> open;
  ASSERT_EQ(r.openKey(Hive::ClassesRoot, u"CLSID\\{X}", RegAccess::QueryValue, open), kRegOk);
  EXPECT_EQ(r.deleteTree(Hive::ClassesRoot, u"CLSID\\{X}"), kRegOk);
  std::u16string name;
  EXPECT_NE(open->enumSubkey(0, name), kRegOk) << "a handle to a deleted key sees nothing";
  EXPECT_EQ(subkeys(r, Hive::ClassesRoot, u"CLSID"), std::vector<std::u16string>{});
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"Software\\Classes"), std::vector<std::u16string>{u"CLSID"})
      << "the classes root is HKLM\\Software\\Classes";
}

// REG_MULTI_SZ as Windows stores it, and the layouts RegSetValueExW lets
// through: no final NULs, an empty string inside, an odd last byte.
TEST(MultiString, ReadsTheStringsUpToTheListsEnd) {
  struct Case {
    const char* name;
    std::u16string data;  // the value's UTF-16 units, NULs included
    std::vector<std::u16string> strings;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"two strings, double NUL", u"ab\0cd\0\0"s, {u"ab", u"cd"}},
      {"no final NULs", u"ab\0cd"s, {u"ab", u"cd"}},
      {"one final NUL", u"ab\0cd\0"s, {u"ab", u"cd"}},
      {"an empty string ends the list", u"ab\0\0cd\0\0"s, {u"ab"}},
      {"empty list", u"\0"s, {}},
      {"no data", u""s, {}},
      {"non-ASCII", u"\u4E2D\0"s, {u"\u4E2D"}},
  };
  for (const Case& c : cases) {
    MemoryRegistry r;
    std::unique_ptr<RegKey> k;
    ASSERT_EQ(r.createKey(Hive::LocalMachine, u"K", RegAccess::ReadWrite, k), kRegOk);
    ASSERT_EQ(k->setValue(u"M", RegType::MultiSz, c.data.data(), c.data.size() * 2), kRegOk);
    std::vector<std::u16string> got{u"stale"};
    EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"M", got), kRegOk) << c.name;
    EXPECT_EQ(got, c.strings) << c.name;
  }
}

TEST(MultiString, TellsMissingWrongTypeAndTooLongApart) {
  MemoryRegistry r;
  std::vector<std::u16string> got{u"stale"};
  EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"M", got), kRegNotFound) << "no key";
  std::unique_ptr<RegKey> k;
  ASSERT_EQ(r.createKey(Hive::LocalMachine, u"K", RegAccess::ReadWrite, k), kRegOk);
  EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"M", got), kRegNotFound) << "no value";
  ASSERT_EQ(writeString(r, Hive::LocalMachine, u"K", u"M", u"https://bank.example"), kRegOk);
  EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"M", got), kRegWrongType) << "REG_SZ";
  const std::u16string odd(u"ab\0", 3);
  ASSERT_EQ(k->setValue(u"Odd", RegType::MultiSz, odd.data(), 5), kRegOk);
  EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"Odd", got), kRegOk);
  EXPECT_EQ(got, std::vector<std::u16string>{u"ab"}) << "an odd last byte is dropped";
  const std::u16string big(100, u'x');
  ASSERT_EQ(k->setValue(u"Big", RegType::MultiSz, big.data(), big.size() * 2), kRegOk);
  EXPECT_EQ(readMultiString(r, Hive::LocalMachine, u"K", u"Big", got, 100), kRegMoreData);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(readMultiString(r, Hive::CurrentUser, u"K", u"M", got), kRegNotFound) << "the other hive";
}

}  // namespace
}  // namespace vt
