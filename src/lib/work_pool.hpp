#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace app_lib {

// A few worker threads for the shell's slow requests (file reads and writes,
// large messages). Threads start as work arrives, up to `max_threads`; more
// work waits its turn. Tasks must not throw.
class WorkPool {
 public:
  explicit WorkPool(std::size_t max_threads);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  // Runs every task already submitted (a save asked for before the quit still
  // lands), then ends the threads.
  ~WorkPool();

  void submit(std::function<void()> task);
  std::size_t threads() const;

 private:
  void work();

  const std::size_t max_threads_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace app_lib
