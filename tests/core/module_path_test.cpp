// A key type's module is loaded by an absolute path only: a bare or relative
// one is -10000 without any load, so no search path decides what loads.
#include "platform/module_path.h"

#include "core/error_no.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

// Each path is judged under both styles, whatever platform the test runs on.
// "//server/share/a.dll" is absolute in both: a server share for Windows, a leading slash for
// POSIX.
TEST(IsAbsolutePath, TellsAbsoluteFromBareAndRelativePaths) {
  struct Case {
    const char16_t* path;
    bool windows;
    bool posix;
  };
  const Case cases[] = {
      {u"C:\\keys\\a.dll", true, false},
      {u"c:/keys/a.dll", true, false},
      {u"\\\\server\\share\\a.dll", true, false},
      {u"//server/share/a.dll", true, true},
      {u"\\\\?\\C:\\keys\\a.dll", true, false},
      {u"/usr/lib/vartok/a.so", false, true},
      {u"a.dll", false, false},
      {u"keys\\a.dll", false, false},
      {u".\\a.dll", false, false},
      {u"..\\keys\\a.dll", false, false},
      {u"C:a.dll", false, false},       // the drive's current folder
      {u"\\keys\\a.dll", false, false},  // the current drive
      {u"\\\\\\a.dll", false, false},    // no server name
      {u"1:\\a.dll", false, false},
      {u"./a.so", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    // Narrows each char16_t to a char, which is enough for the ASCII paths of this table; the
    // result is used in failure messages only.
    const std::string shown(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    EXPECT_EQ(isAbsolutePath(c.path, PathStyle::Windows), c.windows) << "Windows: " << shown;
    EXPECT_EQ(isAbsolutePath(c.path, PathStyle::Posix), c.posix) << "POSIX: " << shown;
  }
}

class ModulePathTest : public ControlTest {};

TEST_F(ModulePathTest, OnlyAnAbsolutePathIsLoaded) {
  struct Case {
    const char16_t* path;
    bool loads;
  };
  const Case cases[] = {
      {u"fakekey.dll", false},
      {u"keys\\fakekey.dll", false},
      {u".\\fakekey.dll", false},
      {u"C:fakekey.dll", false},
      {u"\\keys\\fakekey.dll", false},
      {u"c:\\keys\\fakekey.dll", true},
      {u"\\\\server\\keys\\fakekey.dll", true},
  };
  for (const Case& c : cases) {
    const std::u16string path = c.path;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    // Removes the key type of the previous case, so that the path under test is the only one
    // configured.
    registry.deleteTree(Hive::LocalMachine, u"SOFTWARE\\Orvane\\CertDllConfig");
    addFakeKeyType(u"KeyA_01", path);  // the fake would serve even the bare name
    // The list of attempts grows across the cases of this loop, so the checks compare with this
    // count rather than with 0 or 1.
    const std::size_t attemptsBefore = modules.attemptedPaths().size();
    // Discards what an earlier case left, so that the error information checked at the end belongs
    // to this call.
    takeErrorInfo();
    Bstr id = nullptr;
    const HResult hr = control.GetIDValue(In(u"01"), In(u"SN"), &id);
    take(id);
    if (c.loads) {
      // Whatever GetIDValue returns after the load is not this test's concern; it must just not be
      // the load failure.
      EXPECT_NE(hr, status::kModuleNotLoadable);
      EXPECT_EQ(modules.attemptedPaths().size(), attemptsBefore + 1);
      continue;
    }
    EXPECT_EQ(hr, status::kModuleNotLoadable);
    EXPECT_EQ(errorNo(), status::kModuleNotLoadable);
    // This separates a path refused beforehand from a load that was tried and failed, as both give
    // the same code.
    EXPECT_EQ(modules.attemptedPaths().size(), attemptsBefore) << "no load is even tried";
    const auto info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"The system cannot find the file specified.");
  }
}

}  // namespace
}  // namespace vt::test
