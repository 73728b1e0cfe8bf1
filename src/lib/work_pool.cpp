/*
 * Runs submitted tasks on threads that start only as work arrives and share one queue under lock_.
 * idle_ counts the threads waiting on wake_, so submit starts a thread only when queued tasks
 * outnumber the waiting threads and the cap allows another.
 */
#include "work_pool.hpp"

namespace app_lib {

WorkPool::WorkPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::submit(std::function<void()> task) {
  std::lock_guard<std::mutex> guard(lock_);
  queue_.push_back(std::move(task));
  if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  wake_.notify_one();
}

std::size_t WorkPool::threads() const {
  std::lock_guard<std::mutex> guard(lock_);
  return threads_.size();
}

void WorkPool::work() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Reached only when stopping_ is set and the queue is empty, so the destructor's joins wait
    // until every queued task has run.
    if (queue_.empty()) return;  // stopping, and nothing left
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    task();
    task = nullptr;  // what it captured goes before the next one starts
    guard.lock();
  }
}

}  // namespace app_lib
