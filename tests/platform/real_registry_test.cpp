// Multi-strings through the process's real registry (Win32 under Wine, the
// in-memory one natively), in a key of this process's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/process_info.h"
#include "platform/registry.h"

namespace vt {
namespace {

TEST(RealRegistry, ReadsMultiStringsAsWritten) {
  Registry& r = systemRegistry();
  std::u16string path = u"Software\\Orvane\\VartokTest\\multi-";
  for (char c : std::to_string(currentProcessId())) path.push_back(static_cast<char16_t>(c));
  r.deleteTree(Hive::CurrentUser, path);
  std::unique_ptr<RegKey> key;
  ASSERT_EQ(r.createKey(Hive::CurrentUser, path, RegAccess::ReadWrite, key), kRegOk);
  const char16_t text[] = u"https://bank.example\0https://*.b\u00FCcher.example\0";  // and the literal's NUL
  const std::u16string data(text, sizeof text / 2);
  ASSERT_EQ(key->setValue(u"AllowedOrigins", RegType::MultiSz, data.data(), data.size() * 2), kRegOk);
  std::vector<std::u16string> got;
  EXPECT_EQ(readMultiString(r, Hive::CurrentUser, path, u"AllowedOrigins", got), kRegOk);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"https://bank.example", u"https://*.b\u00FCcher.example"}));
  EXPECT_EQ(readMultiString(r, Hive::CurrentUser, path, u"Missing", got), kRegNotFound);
  key.reset();
  EXPECT_EQ(r.deleteTree(Hive::CurrentUser, path), kRegOk);
}

}  // namespace
}  // namespace vt
