// The COM shell's rules that need no COM: IObjectSafety's option arithmetic.
#include <gtest/gtest.h>

#include "host/com/safety_options.h"

namespace vt::test {
namespace {

TEST(SafetyOptions, OnlyTheMaskedBitsChange) {
  struct Case {
    uint32_t current, mask, enabled;
    bool accepted;
    uint32_t after;
  } cases[] = {
      {0, 0x3, 0x3, true, 0x3},  {0, 0x1, 0x3, true, 0x1},  {0x3, 0x2, 0x0, true, 0x1},
      {0x3, 0x0, 0x0, true, 0x3}, {0x1, 0x4, 0x4, false, 0x1}, {0x2, 0x7, 0x3, false, 0x2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << " mask " << c.mask << " enabled " << c.enabled);
    uint32_t options = c.current;
    EXPECT_EQ(applySafetyOptions(options, c.mask, c.enabled), c.accepted);
    EXPECT_EQ(options, c.after);
  }
}

}  // namespace
}  // namespace vt::test
