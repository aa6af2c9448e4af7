/*
 * forEach publishes a batch under lock_, wakes the helpers and joins in itself. Each thread in
 * runTasks claims the next index under the lock and runs the task unlocked. Helpers count
 * themselves out through helpersIn_.
 */
#include "sse/encode_pool.h"

#include <algorithm>

namespace qintara {

EncodePool::EncodePool(size_t helpers) {
  threads_.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
}

EncodePool::~EncodePool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  started_.notify_all();
  for (auto& t : threads_) t.join();
}

size_t EncodePool::defaultHelpers() {
  const size_t cores = std::thread::hardware_concurrency();
  return std::min<size_t>(4, cores > 1 ? cores - 1 : 0);
}

void EncodePool::forEach(size_t count, const std::function<void(size_t)>& task) {
  if (threads_.empty() || count < 2) {
    for (size_t i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    // A fresh batch number lets each helper join this batch exactly once, whenever it wakes.
    ++batch_;
    helpersIn_ = threads_.size();
  }
  started_.notify_all();
  runTasks();
  // The task must outlive every helper's last look at it.
  std::unique_lock<std::mutex> guard(lock_);
  // Only after every helper has left may the task pointer go, since the task lives in the caller's
  // frame.
  finished_.wait(guard, [this] { return helpersIn_ == 0; });
  task_ = nullptr;
}

void EncodePool::runTasks() {
  std::unique_lock<std::mutex> guard(lock_);
  while (next_ < count_) {
    const size_t i = next_++;
    const auto* task = task_;
    guard.unlock();
    (*task)(i);
    guard.lock();
  }
}

void EncodePool::work() {
  size_t seen = 0;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    started_.wait(guard, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    guard.unlock();
    runTasks();
    guard.lock();
    // The last helper out wakes forEach; the caller itself is never counted in helpersIn_.
    if (--helpersIn_ == 0) finished_.notify_one();
  }
}

}  // namespace qintara
