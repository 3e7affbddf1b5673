// The session-wide lock of a site's consent question on Windows: a named
// mutex, so another holder (another tab's process, or thread) makes it busy.
#include <gtest/gtest.h>

#include <thread>

#include "platform/question_lock.h"

namespace vt {
namespace {

TEST(QuestionLock, OneHolderPerSiteAtATime) {
  bool busy = true;
  std::unique_ptr<QuestionLock> held;
  std::thread other([&] { held = lockQuestion("https://bank.example", busy); });
  other.join();
  ASSERT_TRUE(held);
  EXPECT_FALSE(busy);
  std::unique_ptr<QuestionLock> second;
  std::thread another([&] { second = lockQuestion("https://bank.example", busy); });
  another.join();
  EXPECT_FALSE(second);
  EXPECT_TRUE(busy) << "held by another: busy, not a failure";
  EXPECT_TRUE(lockQuestion("https://forum.example", busy)) << "another site is asked beside it";
  std::thread releasing([&] { held.reset(); });  // a mutex is let go by the thread that holds it
  releasing.join();
}

}  // namespace
}  // namespace vt
