// DllInstall's "user" switch.
#include <gtest/gtest.h>

#include "registrar/install_switch.h"

namespace vt::test {
namespace {

TEST(PerUserSwitch, OnlyUserInAnyCaseMatches) {
  struct Case {
    const char16_t* text;
    bool perUser;
  } cases[] = {
      {u"user", true}, {u"USER", true}, {u"uSeR", true}, {u"users", false}, {u"user ", false},
      {u"use", false}, {u"", false},    {nullptr, false}, {u" user", false}, {u"usr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "(null)");
    EXPECT_EQ(isPerUserSwitch(c.text), c.perUser);
  }
}

}  // namespace
}  // namespace vt::test
