// A small fixed set of threads that share out one batch of independent tasks
// (encoding the views of one broadcast tick) with the thread that hands the
// batch in. Each task writes only its own result, so the results are the
// same as when the tasks run one after the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qintara {

class EncodePool {
 public:
  // `helpers` threads besides the caller; 0 runs every batch on the caller.
  explicit EncodePool(size_t helpers);
  ~EncodePool();
  EncodePool(const EncodePool&) = delete;
  EncodePool& operator=(const EncodePool&) = delete;

  // min(4, cores - 1) helpers: the network threads and the request workers
  // keep the other cores.
  static size_t defaultHelpers();

  // Runs task(0) .. task(count - 1), each once, on the helpers and the
  // caller; returns when all have finished. One batch at a time; a task must
  // not throw.
  void forEach(size_t count, const std::function<void(size_t)>& task);

 private:
  void work();
  // Runs tasks of the current batch until none is left to start.
  void runTasks();

  std::mutex lock_;  // guards everything below but the threads
  std::condition_variable started_;   // a batch was handed in, or the pool stops
  std::condition_variable finished_;  // a helper left the batch
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;        // the next task to start
  size_t batch_ = 0;       // counts batches, so that a helper joins each once
  size_t helpersIn_ = 0;   // helpers still in the current batch
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qintara
