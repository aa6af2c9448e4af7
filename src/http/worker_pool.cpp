/*
 * Runs queued tasks on a fixed set of threads: tryPost adds to a bounded deque and wakes one
 * worker, whose work() loop takes tasks in order and runs each outside lock_.
 */
#include "http/worker_pool.h"

namespace qintara::http {

WorkerPool::WorkerPool(size_t threads, size_t capacity) : capacity_(capacity) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkerPool::tryPost(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (tasks_.size() >= capacity_) return false;
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> guard(lock_);
      ready_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
      // Returns only on an empty queue, so tasks queued before destruction still run before join.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace qintara::http
