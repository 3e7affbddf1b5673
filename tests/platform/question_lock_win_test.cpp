// The session-wide lock of a site's consent question on Windows: a named
// mutex, so another holder (another tab's process, or thread) makes it busy.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/question_lock.h"

namespace vt {
namespace {

TEST(QuestionLock, OneHolderPerSiteAtATime) {
  std::promise<bool> locked;
  std::promise<void> letGo;
  // The holder keeps its thread alive while it holds: a mutex whose thread
  // ended is abandoned, and taken by the next.
  std::thread holder([&] {
    bool busy = true;
    auto held = lockQuestion("https://bank.example", busy);
    locked.set_value(held && !busy);
    letGo.get_future().wait();
  });
  ASSERT_TRUE(locked.get_future().get());
  bool busy = false;
  EXPECT_FALSE(lockQuestion("https://bank.example", busy));
  EXPECT_TRUE(busy) << "held by another: busy, not a failure";
  EXPECT_TRUE(lockQuestion("https://forum.example", busy)) << "another site is asked beside it";
  letGo.set_value();
  holder.join();
  EXPECT_TRUE(lockQuestion("https://bank.example", busy)) << "free again once let go";
}

}  // namespace
}  // namespace vt
