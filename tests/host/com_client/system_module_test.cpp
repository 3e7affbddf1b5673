// The real loader under Windows: a system DLL asked for by its bare name
// comes from System32 only, never from the current folder (where a page's
// download lands) nor along the search path.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/module_loader.h"

namespace {

class SystemModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    work_ = std::wstring(temp) + L"vt-sysmod-" + tag;
    ASSERT_TRUE(CreateDirectoryW(work_.c_str(), nullptr));
    name_ = L"vtprobe" + tag + L".dll";
    ASSERT_TRUE(CopyFileW(VT_FAKEKEY_DLL, (work_ + L"\\" + name_).c_str(), FALSE));
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous_), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(work_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(previous_);
    DeleteFileW((work_ + L"\\" + name_).c_str());
    RemoveDirectoryW(work_.c_str());
  }
  static std::u16string u16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

  std::wstring work_, name_;
  wchar_t previous_[MAX_PATH] = {};
};

TEST_F(SystemModuleTest, ABareNameIsLookedForInSystem32Only) {
  vt::ModuleLoader& loader = vt::systemModuleLoader();
  EXPECT_FALSE(loader.loadSystem(u16(name_))) << "a DLL of that name in the current folder is not taken";
  EXPECT_TRUE(loader.load(u16(work_ + L"\\" + name_))) << "the same file by its absolute path loads";
  auto crypt32 = loader.loadSystem(u"Crypt32.dll");
  ASSERT_TRUE(crypt32) << "a real system DLL loads";
  EXPECT_TRUE(crypt32->symbol("CryptStringToBinaryW"));
  EXPECT_EQ(loader.pathStyle(), vt::PathStyle::Windows);
}

}  // namespace
