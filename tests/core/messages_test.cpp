// The texts pages and support staff match on, misspellings included.
#include "core/messages.h"

#include <gtest/gtest.h>

#include "core/error_no.h"
#include "core/error_publication.h"
#include "platform/error_info.h"

namespace vt {
namespace {

TEST(Messages, TableTextsAndTheFallback) {
  struct Case {
    StatusCode code;
    const char16_t* text;
  };
  const Case cases[] = {
      {-10003, u"The parameter is error."},
      {-10000, u"The system cannot find the file specified."},
      {-411, u"Funtion is not supported."},
      {-409, u"The error occurred when construting PKCS#7 package."},
      {-407, u"The error occurred when parsing the PKCS#7 pacage."},
      {-200, u"The Pin verifed error."},
      {-101, u"There is not any UsbKey."},
      {-102, u"There is not any UsbKey."},
      {-10002, u"Other error."},
      {-10001, u"Other error."},
      {-1104, u"Other error."},
      {-1204, u"Other error."},
      {7, u"Other error."},
      {0, u"Other error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(std::u16string(messageFor(c.code)), c.text);
  }
}

TEST(Messages, CallPathTextsOnlyForTheCallPathsThreeFailures) {
  EXPECT_EQ(std::u16string(callPathMessageFor(-10002)), u"Can not find Registry configure.");
  EXPECT_EQ(std::u16string(callPathMessageFor(-10000)), u"Load DLL of registry configure failed.");
  EXPECT_EQ(std::u16string(callPathMessageFor(-10001)), u"DLL Interface Error.");
  EXPECT_EQ(callPathMessageFor(-10003), nullptr);
}

TEST(ErrorPublication, StoresTheCodeRaisesTheTextAndReturnsTheCode) {
  setErrorNo(0);
  EXPECT_EQ(publishError(-200), -200);
  EXPECT_EQ(errorNo(), -200);
  auto info = takeErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, u"The Pin verifed error.");
  EXPECT_EQ(info->guid, Guid{});
  EXPECT_EQ(publishError(-10002, callPathMessageFor(-10002)), -10002);
  info = takeErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, u"Can not find Registry configure.");
}

}  // namespace
}  // namespace vt
