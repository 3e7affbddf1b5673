// The walk over every key type: one enumeration of the table per call, and
// each visit finds the module that a lookup by code finds, with duplicate
// codes, a thousand types, and types removed during the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_type_registry.h"
#include "support/control_fixture.h"
#include "support/forwarding_registry.h"

namespace vt::test {
namespace {

// Counts the subkey enumeration steps made through it.
class CountingRegistry : public ForwardingRegistry {
 public:
  using ForwardingRegistry::ForwardingRegistry;
  RegStatus createKey(Hive h, std::u16string_view p, RegAccess a, std::unique_ptr<RegKey>& k) override {
    return counted(ForwardingRegistry::createKey(h, p, a, k), k);
  }
  RegStatus openKey(Hive h, std::u16string_view p, RegAccess a, std::unique_ptr<RegKey>& k) override {
    return counted(ForwardingRegistry::openKey(h, p, a, k), k);
  }
  long enumerations = 0;

 private:
  class Key : public ForwardingKey {
   public:
    Key(std::unique_ptr<RegKey> k, long& n) : ForwardingKey(std::move(k)), n_(n) {}
    RegStatus enumSubkey(uint32_t i, std::u16string& name) override { return ++n_, ForwardingKey::enumSubkey(i, name); }

   private:
    long& n_;
  };
  RegStatus counted(RegStatus s, std::unique_ptr<RegKey>& k) {
    if (k) k = std::make_unique<Key>(std::move(k), enumerations);
    return s;
  }
};

std::u16string digits(int v, int width) {
  std::u16string s;
  for (int d = 1, i = 0; i < width; ++i, d *= 10) s.insert(s.begin(), static_cast<char16_t>(u'0' + (v / d) % 10));
  return s;
}

class TypeWalkTest : public ControlTest {
 protected:
  TypeWalkTest() : counting(registry), countedEnv{counting, modules, log}, counted(countedEnv) {}
  // Subkey i: "W" + four digits of i + code; module "c:\\m<i>" answering clearAllPinCache.
  void addTypes(int n, int codes) {
    for (int i = 0; i < n; ++i) {
      const std::u16string name = u"W" + digits(i, 4) + digits(codeOf(i, codes), 2);
      names.push_back(name);
      const std::u16string module = u"c:\\m" + digits(i, 4);
      addKeyType(name, {module, module, u"", std::nullopt});
      modules.add(module).set("clearAllPinCache", +[]() { return 0; });
    }
  }
  static int codeOf(int i, int codes) { return (i * 7) % codes; }
  // What a lookup by code finds for every qualifying subkey, last first.
  std::vector<std::u16string> expectedModules() const {
    std::vector<std::u16string> want;
    for (std::size_t i = names.size(); i-- > 0;) {
      for (std::size_t j = 0; j < names.size(); ++j)
        if (names[j].substr(5) == names[i].substr(5)) {
          want.push_back(u"c:\\m" + names[j].substr(1, 4));
          break;
        }
    }
    return want;
  }
  std::vector<std::u16string> names;
  CountingRegistry counting;
  Env countedEnv;
  Control counted;
};

TEST_F(TypeWalkTest, AThousandTypesWithDuplicateCodesVisitTheFirstOfEachCodeInOneEnumeration) {
  addTypes(1000, 90);
  int32_t result = -1;
  ASSERT_EQ(counted.clearAllPinCache(&result), kSOk);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(modules.loadedPaths(), expectedModules());
  EXPECT_EQ(modules.live(), 0);
  // One pass over the table (and its closing NO_MORE_ITEMS), not one a type.
  EXPECT_EQ(counting.enumerations, 1001);
}

TEST_F(TypeWalkTest, EveryWalkingMemberEnumeratesOnce) {
  addTypes(50, 50);
  for (auto& [name, call] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"getAllMediaID", [&] { Bstr b = nullptr; counted.getAllMediaID(&b); freeBstr(b); }},
           {"getAllMediaIDCounts", [&] { int32_t n; counted.getAllMediaIDCounts(&n); }},
           {"clearAllPinCache", [&] { int32_t n; counted.clearAllPinCache(&n); }}}) {
    counting.enumerations = 0;
    call();
    EXPECT_EQ(counting.enumerations, 51) << name;
  }
}

// A module that removes the next type to be visited: that visit looks the
// code up again, and finds the other subkey with the same code, or none.
Registry* gRegistry = nullptr;
std::u16string gRemove;

TEST_F(TypeWalkTest, ATypeRemovedDuringTheWalkIsLookedUpAgainByCode) {
  // Codes 00, 01, 00, 01, 02, visited last first. W000402's module removes
  // W000101, the first subkey of code 01: both visits of code 01 then find
  // W000301 by code, as a lookup at that moment does.
  for (const char16_t* name : {u"W000000", u"W000101", u"W000200", u"W000301", u"W000402"}) {
    const std::u16string module = std::u16string(u"c:\\m") + (name + 1);
    addKeyType(name, {module, module, u"", std::nullopt});
    modules.add(module).set("clearAllPinCache", +[]() {
      if (!gRemove.empty()) gRegistry->deleteTree(Hive::LocalMachine, std::u16string(kConfigKeyPath) + u"\\" + gRemove);
      gRemove.clear();
      return 0;
    });
  }
  gRegistry = &registry;
  gRemove = u"W000101";
  int32_t result = -1;
  ASSERT_EQ(control.clearAllPinCache(&result), kSOk);
  EXPECT_EQ(modules.loadedPaths(),
            (std::vector<std::u16string>{u"c:\\m000402", u"c:\\m000301", u"c:\\m000000", u"c:\\m000301", u"c:\\m000000"}));
}

}  // namespace
}  // namespace vt::test
