// Environment settings as every caller reads them: unset and empty alike.
#include <gtest/gtest.h>

#include <string>

#include "modules/softkey/set_env.h"
#include "platform/environment.h"

namespace vt {
namespace {

TEST(EnvironmentSetting, ReadsTheValueOrNothing) {
  struct Case {
    const char* what;
    const char* value;  // null: unset
    std::string expected;
  };
  const std::string longValue(700, 'v');  // past any first guess of its size
  const Case cases[] = {
      {"a plain value", "/home/person", "/home/person"},
      {"unset", nullptr, ""},
      {"empty", "", ""},
      {"a long value", longValue.c_str(), longValue},
      {"spaces kept", " a b ", " a b "},
  };
  for (const Case& c : cases) {
    softkey::test::setEnv("VT_ENVIRONMENT_TEST", c.value);
    EXPECT_EQ(environmentSetting("VT_ENVIRONMENT_TEST"), c.expected) << c.what;
  }
  softkey::test::setEnv("VT_ENVIRONMENT_TEST", nullptr);
}

}  // namespace
}  // namespace vt
