// The real host facts the log asks for.
#include <gtest/gtest.h>

#include <thread>

#include "platform/local_time.h"
#include "platform/process_info.h"

namespace vt {
namespace {

TEST(ProcessInfo, TheExecutableIsThisTestProgram) {
  const std::u16string path = executablePath();
  EXPECT_NE(path.find(u"vt_tests"), std::u16string::npos);
}

TEST(ProcessInfo, ThreadIdsDifferBetweenThreads) {
  const uint32_t mine = currentThreadId();
  uint32_t other = mine;
  std::thread([&] { other = currentThreadId(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_NE(currentProcessId(), 0u);
}

TEST(LocalTimeNow, FieldsAreInRange) {
  const LocalTime t = localTimeNow();
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
  EXPECT_TRUE(t.second >= 0 && t.second <= 60);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
}

}  // namespace
}  // namespace vt
