// Up to four in-process fake key-type modules, k0 to k3, whose exports run
// behaviours the test sets, and one journal of every call in order.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/module_exports.h"
#include "support/control_fixture.h"

namespace vt::test {

struct KeyBehaviour {
  std::function<int(char*, int*)> getMediaId;
  std::function<int()> getListNum;
  std::function<int(char*)> checkDriver, checkCsp, checkDevice;
  std::function<int(char*, int*)> cspName;
  std::function<int(const char*, char*, int*)> getDeviceSn, getCspName;
  std::function<int(const char*, const char*, const char*)> initCard;
  std::function<int()> clearAllPinCache;
  std::function<int(const char*)> clearPinCache;
};

constexpr int kFakeKeys = 4;
extern KeyBehaviour g_keys[kFakeKeys];
// "k<slot> <export>[ <inputs>]" per call, e.g. "k1 InitCard A PIN PIN".
extern std::vector<std::string> g_journal;

// A well-behaved fixed-buffer answer: `text` when it fits with its NUL,
// otherwise -1101 with the size it needs.
std::function<int(char*, int*)> answerText(std::string text);
std::function<int(const char*, char*, int*)> answerTextForDn(std::string text);

// Resets every slot to: no key, every export answering 0 or yes.
void resetFakeKeys();
// Serves slot `slot`'s exports from `module` (all fourteen device exports).
void installFakeKey(FakeModule& module, int slot);

// ControlTest with the fake keys reset; addKey configures a type served by a slot.
class DeviceTest : public ControlTest {
 public:
  void SetUp() override;
  // HKLM\...\CertDllConfig\<subkey>, hard and soft path c:\keys\k<slot>.dll.
  FakeModule& addKey(const std::u16string& subkey, int slot, const std::u16string& edition = u"");
  static std::u16string modulePath(int slot);
};

}  // namespace vt::test
