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

}  // namespace
}  // namespace vt
