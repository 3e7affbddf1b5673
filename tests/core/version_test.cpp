// Version: a non-failing property that leaves errorNo alone.
#include "core/error_no.h"
#include "platform/error_info.h"
#include "support/control_fixture.h"

namespace vt::test {
namespace {

class VersionTest : public ControlTest {};

TEST_F(VersionTest, ReportsAVersionTextAndLeavesErrorNo) {
  setErrorNo(-10002);
  Bstr b = nullptr;
  EXPECT_EQ(control.get_Version(&b), kSOk);
  ASSERT_NE(b, nullptr) << "an empty BSTR, never a null one";
  // On Linux the project version; in the Windows test program (an .exe
  // without a version block) the empty text. The DLL's own "1.0.0.12" is
  // checked from script.
  const std::u16string v = take(b);
  EXPECT_TRUE(v == u"1.0.0.12" || v.empty()) << utf8(v);
  EXPECT_EQ(errorNo(), -10002);
  EXPECT_FALSE(takeErrorInfo().has_value());
  EXPECT_EQ(control.get_Version(nullptr), kEPointer);
}

}  // namespace
}  // namespace vt::test
