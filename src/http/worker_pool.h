// Threads apart from the network threads for request handlers that take the
// state lock, so that a long hold of that lock never stalls accepting
// connections, health answers or event-stream writes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qintara::http {

class WorkerPool {
 public:
  // `threads` workers taking tasks in order from a queue of at most
  // `capacity` waiting tasks.
  WorkerPool(size_t threads, size_t capacity);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the task; false, and the task is not run, when `capacity` tasks
  // are already waiting. Never blocks.
  bool tryPost(std::function<void()> task);

 private:
  void work();

  const size_t capacity_;
  std::mutex lock_;  // guards tasks_ and stopping_; never held while a task runs
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qintara::http
