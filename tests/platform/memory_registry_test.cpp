// The in-memory registry: insertion order, case-insensitive names, deletion
// rules and the classes root.
#include "platform/memory_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/forwarding_registry.h"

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

// Names fold A-Z to a-z and nothing else, as the control's walks expect.
TEST(MemoryRegistry, FindsAKeyByItsNameInAnyAsciiCase) {
  const struct {
    const char* name;
    std::u16string created;
    std::u16string opened;
    bool found;
  } cases[] = {
      {"same name", u"AAAAA01", u"AAAAA01", true},
      {"ASCII letters in another case", u"KeyType07", u"kEYtYPE07", true},
      {"a path in another case", u"Soft\\Orvane\\Cfg", u"SOFT\\orvane\\cFG", true},
      {"empty parts of a path are skipped", u"A\\B", u"a\\\\b\\", true},
      {"non-ASCII letters do not fold", u"K\u00E4se", u"K\u00C4SE", false},
      {"non-ASCII letters as written", u"K\u00E4se", u"K\u00E4SE", true},
      {"CJK", u"\u4E2D\u6587", u"\u4E2D\u6587", true},
      {"'@' and '`' lie beside the letters and do not fold", u"@[", u"`{", false},
      {"a prefix is another name", u"Key", u"Ke", false},
      {"a longer name is another name", u"Key", u"Keys", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry r;
    ASSERT_EQ(writeString(r, Hive::LocalMachine, c.created, u"v", u"x"), kRegOk);
    std::unique_ptr<RegKey> key;
    EXPECT_EQ(r.openKey(Hive::LocalMachine, c.opened, RegAccess::QueryValue, key) == kRegOk, c.found);
    // Creating by the other spelling reaches the same key or makes a second.
    ASSERT_EQ(r.createKey(Hive::LocalMachine, c.opened, RegAccess::ReadWrite, key), kRegOk);
    RegType t;
    std::vector<uint8_t> d;
    EXPECT_EQ(key->queryValue(u"v", t, d, 64) == kRegOk, c.found);
  }
}

TEST(MemoryRegistry, ADeletedKeyIsGoneAndComesBackNewAtTheEnd) {
  MemoryRegistry r;
  for (const char16_t* n : {u"T\\A", u"T\\B", u"T\\C"}) writeString(r, Hive::LocalMachine, n, u"v", n);
  std::unique_ptr<RegKey> old;
  ASSERT_EQ(r.openKey(Hive::LocalMachine, u"T\\B", RegAccess::QueryValue, old), kRegOk);
  ASSERT_EQ(r.deleteKey(Hive::LocalMachine, u"t\\b"), kRegOk);
  std::unique_ptr<RegKey> key;
  EXPECT_EQ(r.openKey(Hive::LocalMachine, u"T\\B", RegAccess::QueryValue, key), kRegNotFound);
  EXPECT_EQ(r.deleteKey(Hive::LocalMachine, u"T\\B"), kRegNotFound);
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"T"), (std::vector<std::u16string>{u"A", u"C"}));

  ASSERT_EQ(r.createKey(Hive::LocalMachine, u"T\\b", RegAccess::ReadWrite, key), kRegOk);
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"T"), (std::vector<std::u16string>{u"A", u"C", u"b"}));
  std::u16string v;
  EXPECT_FALSE(readString(r, Hive::LocalMachine, u"T\\B", u"v", v)) << "the new key has none of the old values";
  RegType t;
  std::vector<uint8_t> d;
  EXPECT_EQ(old->queryValue(u"v", t, d, 64), kRegNotFound) << "a handle to the old key still sees nothing";

  // A whole tree deleted and a deep path made again.
  ASSERT_EQ(writeString(r, Hive::LocalMachine, u"T\\A\\X\\Y", u"v", u"1"), kRegOk);
  ASSERT_EQ(r.deleteTree(Hive::LocalMachine, u"T\\A"), kRegOk);
  EXPECT_EQ(r.openKey(Hive::LocalMachine, u"T\\A\\X", RegAccess::QueryValue, key), kRegNotFound);
  ASSERT_EQ(writeString(r, Hive::LocalMachine, u"t\\a\\x\\y", u"w", u"2"), kRegOk);
  EXPECT_FALSE(readString(r, Hive::LocalMachine, u"T\\A\\X\\Y", u"v", v));
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"T"), (std::vector<std::u16string>{u"C", u"b", u"a"}));
}

// Deleting while enumerating moves the later keys down by one, as with
// RegEnumKeyExW: a walk that deletes what it finds reads index 0 each time.
TEST(MemoryRegistry, EnumerationWhileDeletingSeesTheKeysMoveDown) {
  const struct {
    const char* name;
    bool stayAtZero;
    std::vector<std::u16string> deleted, left;
  } cases[] = {
      {"index 0 each time", true, {u"A", u"B", u"C", u"D", u"E"}, {}},
      {"the next index each time", false, {u"A", u"C", u"E"}, {u"B", u"D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry r;
    for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E"})
      writeString(r, Hive::LocalMachine, u"T\\" + std::u16string(n), u"v", n);
    std::unique_ptr<RegKey> key;
    ASSERT_EQ(r.openKey(Hive::LocalMachine, u"T", RegAccess::EnumerateSubKeys, key), kRegOk);
    std::vector<std::u16string> deleted;
    std::u16string n;
    for (uint32_t i = 0; key->enumSubkey(i, n) == kRegOk; i += c.stayAtZero ? 0 : 1) {
      ASSERT_EQ(r.deleteKey(Hive::LocalMachine, u"T\\" + n), kRegOk);
      deleted.push_back(n);
    }
    EXPECT_EQ(deleted, c.deleted);
    EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"T"), c.left);
  }
}

TEST(MemoryRegistry, AThousandSubkeysKeepTheirOrderAndAreEachFound) {
  MemoryRegistry r;
  std::vector<std::u16string> names;
  for (int i = 999; i >= 0; --i) {  // inserted out of name order
    std::u16string n = u"type";
    for (char ch : std::to_string(i)) n.push_back(static_cast<char16_t>(ch));
    names.push_back(n);
    ASSERT_EQ(writeString(r, Hive::LocalMachine, u"Cfg\\" + n, u"v", n), kRegOk);
  }
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"Cfg"), names);
  for (const auto& n : names) {
    std::u16string v;
    std::u16string upper = n;
    for (auto& ch : upper) ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
    ASSERT_TRUE(readString(r, Hive::LocalMachine, u"CFG\\" + upper, u"V", v)) << std::string(n.begin(), n.end());
    ASSERT_EQ(v, n);
  }
}

// Values read into the caller's buffers, by the in-memory registry and by the
// interface's own reading over openKey and queryValue (what a test's fake
// registry gets): a value that does not fit is refused whole, never cut.
TEST(MemoryRegistry, ReadValuesFillsEachBufferOrRefusesTheValueWhole) {
  MemoryRegistry memory;
  writeString(memory, Hive::LocalMachine, u"Cfg\\T", u"Text", u"abc");  // 8 bytes with the NUL
  writeDword(memory, Hive::LocalMachine, u"Cfg\\T", u"Number", 7);
  test::ForwardingRegistry forwarding(memory);
  const struct {
    const char* name;
    const char16_t* value;
    uint32_t capacity;
    RegStatus status;
    uint32_t size;
  } cases[] = {
      {"a buffer of the value's size", u"Text", 8, kRegOk, 8},
      {"a larger buffer", u"TEXT", 16, kRegOk, 8},
      {"one byte short", u"Text", 7, kRegMoreData, 8},
      {"no room at all", u"Text", 0, kRegMoreData, 8},
      {"a DWORD in its four bytes", u"Number", 4, kRegOk, 4},
      {"a DWORD in three", u"Number", 3, kRegMoreData, 4},
      {"a missing value", u"None", 16, kRegNotFound, 0},
  };
  const uint8_t abc[] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
  const uint8_t seven[] = {7, 0, 0, 0};
  for (auto [registry, which] : {std::pair<Registry*, const char*>{&memory, "in-memory"}, {&forwarding, "the interface's own"}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(which) + ": " + c.name);
      uint8_t buffer[16];
      std::memset(buffer, 0xAA, sizeof buffer);
      ValueRead read{c.value, buffer, c.capacity};
      ASSERT_EQ(registry->readValues(Hive::LocalMachine, u"CFG\\t", &read, 1), kRegOk);
      EXPECT_EQ(read.status, c.status);
      if (c.status == kRegOk) {
        EXPECT_EQ(read.size, c.size);
        EXPECT_EQ(std::memcmp(buffer, c.size == 8 ? abc : seven, c.size), 0);
      } else {
        EXPECT_EQ(buffer[0], 0xAA) << "nothing of a value that does not fit is written";
      }
      if (c.status == kRegMoreData && registry == &memory) EXPECT_EQ(read.size, c.size) << "the size it needs";
    }
    // Several values with the one open, each with its own status; a missing key reads none.
    char16_t text[8];
    uint32_t number = 0;
    ValueRead reads[] = {{u"Text", text, sizeof text}, {u"None", text, sizeof text}, {u"Number", &number, 4}};
    ASSERT_EQ(registry->readValues(Hive::LocalMachine, u"Cfg\\T", reads, 3), kRegOk);
    EXPECT_EQ(reads[0].status, kRegOk);
    EXPECT_EQ(std::u16string(text), u"abc");
    EXPECT_EQ(reads[1].status, kRegNotFound);
    EXPECT_EQ(reads[2].status, kRegOk);
    EXPECT_EQ(number, 7u);
    ValueRead untouched{u"Text", text, sizeof text, kRegInvalidParam};
    EXPECT_EQ(registry->readValues(Hive::LocalMachine, u"Cfg\\Gone", &untouched, 1), kRegNotFound);
    EXPECT_EQ(untouched.status, kRegInvalidParam) << "no read is made in a key that did not open";
  }
}

// A walk hands each subkey in index order with its values, which are read
// from the subkey the walk is at; a visitor may end it, and one that deletes
// keys sees the rest move down, as with RegEnumKeyExW.
TEST(MemoryRegistry, VisitSubkeysHandsEachSubkeyWithItsValues) {
  struct Visitor final : SubkeyVisitor {
    std::function<bool(std::u16string_view, SubkeyValues&)> f;
    bool visit(std::u16string_view name, SubkeyValues& values) override { return f(name, values); }
  };
  for (bool sealed : {false, true}) {
    MemoryRegistry memory;
    for (const char16_t* n : {u"C", u"A", u"B"}) writeString(memory, Hive::LocalMachine, u"T\\" + std::u16string(n), u"v", n);
    if (sealed) memory.seal(Hive::LocalMachine);
    test::ForwardingRegistry forwarding(memory);
    for (auto [registry, which] :
         {std::pair<Registry*, const char*>{&memory, "in-memory"}, {&forwarding, "the interface's own"}}) {
      SCOPED_TRACE(std::string(which) + (sealed ? ", sealed" : ", open"));
      std::u16string seen;
      Visitor all;
      all.f = [&](std::u16string_view name, SubkeyValues& values) {
        char16_t text[4] = {};
        ValueRead read{u"V", text, sizeof text};
        EXPECT_EQ(values.read(&read, 1), kRegOk);
        seen += std::u16string(name) + u"=" + text + u";";
        return true;
      };
      EXPECT_EQ(registry->visitSubkeys(Hive::LocalMachine, u"t", false, all), kRegOk);
      EXPECT_EQ(seen, u"C=C;A=A;B=B;");
      seen.clear();
      Visitor first;
      first.f = [&](std::u16string_view name, SubkeyValues&) {
        seen += name;
        return false;
      };
      EXPECT_EQ(registry->visitSubkeys(Hive::LocalMachine, u"T", false, first), kRegOk);
      EXPECT_EQ(seen, u"C") << "false ends the walk";
      EXPECT_EQ(registry->visitSubkeys(Hive::LocalMachine, u"Missing", false, first), kRegNotFound);
      EXPECT_EQ(registry->visitSubkeys(Hive::LocalMachine, u"Missing", true, first), sealed ? kRegAccessDenied : kRegOk)
          << "created when missing, unless the hive is sealed";
      if (!sealed) memory.deleteTree(Hive::LocalMachine, u"Missing");
    }
    if (sealed) continue;
    std::u16string deleted;
    Visitor deleting;
    deleting.f = [&](std::u16string_view name, SubkeyValues& values) {
      EXPECT_EQ(memory.deleteKey(Hive::LocalMachine, u"T\\" + std::u16string(name)), kRegOk);
      char16_t text[4] = {};
      ValueRead read{u"V", text, sizeof text};
      EXPECT_EQ(values.read(&read, 1), kRegNotFound) << "a deleted subkey has no values";
      deleted += name;
      return true;
    };
    EXPECT_EQ(memory.visitSubkeys(Hive::LocalMachine, u"T", false, deleting), kRegOk);
    EXPECT_EQ(deleted, u"CB") << "each deletion moves the later keys down by one";
  }
}

// Once a process's configuration is loaded, the hive is sealed: every change
// is refused, so that a read needs no lock; reads go on, the other hive stays
// open, and clear() opens them all again.
TEST(MemoryRegistry, ASealedHiveRefusesEveryChangeAndStillReads) {
  MemoryRegistry r;
  ASSERT_EQ(writeString(r, Hive::LocalMachine, u"Cfg\\T", u"v", u"1"), kRegOk);
  std::unique_ptr<RegKey> openedBefore;
  ASSERT_EQ(r.createKey(Hive::LocalMachine, u"Cfg\\T", RegAccess::ReadWrite, openedBefore), kRegOk);
  r.seal(Hive::LocalMachine);
  EXPECT_TRUE(r.sealed(Hive::LocalMachine));
  EXPECT_TRUE(r.sealed(Hive::ClassesRoot)) << "the classes root is part of HKEY_LOCAL_MACHINE";
  EXPECT_FALSE(r.sealed(Hive::CurrentUser));
  std::unique_ptr<RegKey> key;
  const struct {
    const char* name;
    std::function<RegStatus()> change;
  } changes[] = {
      {"a new key", [&] { return r.createKey(Hive::LocalMachine, u"Cfg\\New", RegAccess::ReadWrite, key); }},
      {"a new key in the classes root", [&] { return writeString(r, Hive::ClassesRoot, u"CLSID\\X", u"", u"x"); }},
      {"a value through a key opened before", [&] { return openedBefore->setValue(u"v", RegType::Sz, u"2", 4); }},
      {"a value deleted through it", [&] { return openedBefore->deleteValue(u"v"); }},
      {"a value through a key opened after", [&] { return writeString(r, Hive::LocalMachine, u"Cfg\\T", u"v", u"2"); }},
      {"a key deleted", [&] { return r.deleteKey(Hive::LocalMachine, u"Cfg\\T"); }},
      {"a tree deleted", [&] { return r.deleteTree(Hive::LocalMachine, u"Cfg"); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.change(), kRegAccessDenied);
  }
  std::u16string v;
  ASSERT_TRUE(readString(r, Hive::LocalMachine, u"Cfg\\T", u"v", v));
  EXPECT_EQ(v, u"1") << "nothing changed";
  EXPECT_EQ(subkeys(r, Hive::LocalMachine, u"Cfg"), std::vector<std::u16string>{u"T"});
  EXPECT_EQ(writeString(r, Hive::CurrentUser, u"Cfg\\T", u"v", u"1"), kRegOk) << "the other hive stays open";
  r.clear();
  EXPECT_FALSE(r.sealed(Hive::LocalMachine));
  EXPECT_EQ(writeString(r, Hive::LocalMachine, u"Cfg\\T", u"v", u"2"), kRegOk) << "clear() opens it again";
}

// A read of a sealed hive takes no lock: it completes while another thread
// holds the registry's lock (here a walk of the open hive, whose visitor
// waits for it). The wait only tells a read that blocks from one that does
// not; it measures nothing.
TEST(MemoryRegistry, ASealedHiveIsReadWhileAnotherThreadHoldsTheLock) {
  MemoryRegistry r;
  ASSERT_EQ(writeString(r, Hive::LocalMachine, u"Cfg\\T", u"v", u"1"), kRegOk);
  ASSERT_EQ(writeString(r, Hive::CurrentUser, u"Walk\\A", u"v", u"x"), kRegOk);
  r.seal(Hive::LocalMachine);
  struct Visitor final : SubkeyVisitor {
    explicit Visitor(Registry& reg) : registry(reg) {}
    bool visit(std::u16string_view, SubkeyValues&) override {
      read = std::async(std::launch::async, [this] {
        char16_t text[4] = {};
        ValueRead value{u"v", text, sizeof text};
        bool seen = false;
        struct Any final : SubkeyVisitor {
          bool* seen;
          bool visit(std::u16string_view, SubkeyValues&) override { return !(*seen = true); }
        } any;
        any.seen = &seen;
        return r_ok(registry.readValues(Hive::LocalMachine, u"Cfg\\T", &value, 1)) && value.status == kRegOk &&
               std::u16string(text) == u"1" && r_ok(registry.visitSubkeys(Hive::LocalMachine, u"Cfg", true, any)) &&
               seen;
      });
      doneWhileLocked = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
      return true;
    }
    static bool r_ok(RegStatus s) { return s == kRegOk; }
    Registry& registry;
    std::future<bool> read;
    bool doneWhileLocked = false;
  } visitor(r);
  ASSERT_EQ(r.visitSubkeys(Hive::CurrentUser, u"Walk", false, visitor), kRegOk);
  ASSERT_TRUE(visitor.read.valid());
  EXPECT_TRUE(visitor.doneWhileLocked) << "the read waited for the lock";
  EXPECT_TRUE(visitor.read.get());
}

// Threads read a sealed hive at once, walks and values, while another tries
// to change it (refused) and writes the open hive: under ThreadSanitizer, no
// race; everywhere, every read sees the configuration whole.
TEST(MemoryRegistry, ThreadsReadASealedHiveAtOnceWhileItsChangesAreRefused) {
  MemoryRegistry r;
  constexpr int kTypes = 20;
  for (int i = 0; i < kTypes; ++i) {
    const std::u16string path = u"Cfg\\T" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_EQ(writeString(r, Hive::LocalMachine, path, u"Path", u"/opt/vartok/module.so"), kRegOk);
  }
  r.seal(Hive::LocalMachine);
  std::atomic<int> wrong{0};
  struct Counter final : SubkeyVisitor {
    int types = 0, whole = 0;
    bool visit(std::u16string_view, SubkeyValues& values) override {
      char16_t text[32] = {};
      ValueRead read{u"Path", text, sizeof text};
      ++types;
      if (values.read(&read, 1) == kRegOk && read.status == kRegOk && std::u16string(text) == u"/opt/vartok/module.so") ++whole;
      return true;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Counter counter;
        if (r.visitSubkeys(Hive::LocalMachine, u"Cfg", true, counter) != kRegOk || counter.types != kTypes ||
            counter.whole != kTypes)
          ++wrong;
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 200; ++i) {
      if (writeString(r, Hive::LocalMachine, u"Cfg\\TA", u"Path", u"/elsewhere.so") != kRegAccessDenied) ++wrong;
      if (r.deleteTree(Hive::LocalMachine, u"Cfg\\TB") != kRegAccessDenied) ++wrong;
      if (writeDword(r, Hive::CurrentUser, u"Counts", u"n", static_cast<uint32_t>(i)) != kRegOk) ++wrong;
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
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
