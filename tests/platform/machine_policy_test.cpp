// Which file may carry the machine's policy, and taking its policy key over.
#include "platform/machine_policy.h"

#include <gtest/gtest.h>

#include "platform/memory_registry.h"

namespace vt {
namespace {

TEST(IsMachineFile, OnlyAFileAndFolderThatOnlyTheOwnerMayChange) {
  constexpr uint32_t kRoot = 0, kUser = 1000;
  const FileFacts rootFolder{false, kRoot, 0755};
  struct Case {
    const char* name;
    FileFacts file;
    FileFacts folder;
    bool machine;
  };
  const Case cases[] = {
      {"root's 0644 in root's 0755", {true, kRoot, 0644}, rootFolder, true},
      {"root's 0600", {true, kRoot, 0600}, rootFolder, true},
      {"root's 0444 in root's sticky 01777 (/tmp)", {true, kRoot, 0444}, {false, kRoot, 01777}, true},
      {"group-writable", {true, kRoot, 0664}, rootFolder, false},
      {"writable by others", {true, kRoot, 0646}, rootFolder, false},
      {"a user's file", {true, kUser, 0644}, rootFolder, false},
      {"not a plain file", {false, kRoot, 0644}, rootFolder, false},
      {"a folder others may change", {true, kRoot, 0644}, {false, kRoot, 0777}, false},
      {"a group-writable folder", {true, kRoot, 0644}, {false, kRoot, 0775}, false},
      {"a user's folder", {true, kRoot, 0644}, {false, kUser, 0755}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMachineFile(c.file, c.folder, kRoot), c.machine) << c.name;
}

TEST(ReplaceKey, TheMachinesKeyReplacesWhateverWasThere) {
  MemoryRegistry machine, process;
  std::string error;
  ASSERT_TRUE(loadRegFile(machine,
                          "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\P]\n"
                          "\"AllowedOrigins\"=hex(7):61,00,00,00,00,00\n\"Other\"=dword:00000007\n",
                          error))
      << error;
  ASSERT_TRUE(loadRegFile(process,
                          "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\P]\n\"Stale\"=\"x\"\n"
                          "[HKEY_LOCAL_MACHINE\\P\\Sub]\n\"Deep\"=\"y\"\n",
                          error))
      << error;
  ASSERT_EQ(replaceKey(machine, process, u"P"), kRegOk);
  std::vector<std::u16string> origins;
  EXPECT_EQ(readMultiString(process, Hive::LocalMachine, u"P", u"AllowedOrigins", origins, 1024), kRegOk);
  EXPECT_EQ(origins, std::vector<std::u16string>{u"a"});
  std::u16string text;
  EXPECT_FALSE(readString(process, Hive::LocalMachine, u"P", u"Stale", text)) << "nothing of the old key stays";
  std::unique_ptr<RegKey> sub;
  EXPECT_EQ(process.openKey(Hive::LocalMachine, u"P\\Sub", RegAccess::QueryValue, sub), kRegNotFound);

  MemoryRegistry empty;
  ASSERT_EQ(replaceKey(empty, process, u"P"), kRegOk);
  EXPECT_EQ(process.openKey(Hive::LocalMachine, u"P", RegAccess::QueryValue, sub), kRegNotFound)
      << "a machine without the key leaves none";
}

}  // namespace
}  // namespace vt
