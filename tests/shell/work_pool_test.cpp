#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "work_pool.hpp"

namespace app_lib {
namespace {

TEST(WorkPool, RunsEveryTaskOnABoundedNumberOfThreads) {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0, most = 0, done = 0;
  bool open = false;
  {
    WorkPool pool(3);
    EXPECT_EQ(pool.threads(), 0u);  // none before there is work
    for (int i = 0; i < 20; ++i) {
      pool.submit([&] {
        std::unique_lock<std::mutex> guard(lock);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait(guard, [&] { return open; });  // held until all three are busy
        --running;
        ++done;
      });
    }
    {
      std::unique_lock<std::mutex> guard(lock);
      EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return running >= 3; }));
      changed.wait_for(guard, std::chrono::milliseconds(200), [] { return false; });  // room for a fourth to start
      open = true;
    }
    changed.notify_all();
    EXPECT_LE(pool.threads(), 3u);
  }  // the pool's end waits for the queue to empty
  EXPECT_EQ(most, 3);
  EXPECT_EQ(done, 20);
}

TEST(WorkPool, TasksSubmittedBeforeItEndsStillRun) {
  std::atomic<int> done = 0;
  {
    WorkPool pool(1);
    for (int i = 0; i < 50; ++i) pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done, 50);
}

}  // namespace
}  // namespace app_lib
