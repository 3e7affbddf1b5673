#include "platform/machine_policy.h"

#include <memory>
#include <vector>

namespace vt {

namespace {
constexpr uint32_t kGroupOrOtherWrite = 022;
constexpr uint32_t kSticky = 01000;
}  // namespace

// The folder matters too: whoever may change it may put a file of their own
// under the name. A sticky folder (/tmp) lets no one replace another's file.
bool isMachineFile(const FileFacts& file, const FileFacts& folder, uint32_t trustedOwner) {
  if (!file.plainFile || file.owner != trustedOwner || (file.mode & kGroupOrOtherWrite)) return false;
  if (folder.owner != trustedOwner && folder.owner != 0) return false;
  return !(folder.mode & kGroupOrOtherWrite) || (folder.mode & kSticky);
}

RegStatus replaceKey(Registry& from, Registry& to, std::u16string_view key) {
  RegStatus s = to.deleteTree(Hive::LocalMachine, key);
  if (s != kRegOk && s != kRegNotFound) return s;
  std::unique_ptr<RegKey> source;
  s = from.openKey(Hive::LocalMachine, key, RegAccess::QueryValue, source);
  if (s == kRegNotFound) return kRegOk;
  if (s != kRegOk) return s;
  std::unique_ptr<RegKey> target;
  if ((s = to.createKey(Hive::LocalMachine, key, RegAccess::ReadWrite, target)) != kRegOk) return s;
  std::u16string name;
  for (uint32_t i = 0; (s = source->enumValue(i, name)) == kRegOk; ++i) {
    RegType type = RegType::None;
    std::vector<uint8_t> data;
    if ((s = source->queryValue(name, type, data, 1u << 24)) != kRegOk) return s;
    if ((s = target->setValue(name, type, data.data(), data.size())) != kRegOk) return s;
  }
  return s == kRegNoMoreItems ? kRegOk : s;
}

}  // namespace vt
