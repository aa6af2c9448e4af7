// The worker pool: tasks run apart from the caller, and a full queue refuses
// at once instead of growing or blocking.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "http/worker_pool.h"

namespace qintara::http {
namespace {

TEST(WorkerPool, RunsTasksAndRefusesBeyondItsQueue) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1, 2);
    // The only worker is held up by the first task; two more wait.
    ASSERT_TRUE(pool.tryPost([&] {
      started.set_value();
      released.wait();
      ++ran;
    }));
    started.get_future().wait();
    EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
    EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
    EXPECT_FALSE(pool.tryPost([&] { ran += 100; }));  // refused, never run
    release.set_value();
  }  // the pool finishes what it queued before it goes
  EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace qintara::http
