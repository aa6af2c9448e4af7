// Figures for the benchmarks. When QINTARA_LOAD_STATS names a file at start-up
// the server appends one line per event to it:
//   tick <ms the state lock was held> <bytes written to event streams since the last tick>
//   cmd <command name> <ms the state lock was held>
// Without the variable nothing is recorded and nothing costs more than a test
// of a null pointer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

namespace qintara {

class LoadStats {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // The recorder named by QINTARA_LOAD_STATS, or null.
  static std::unique_ptr<LoadStats> fromEnvironment();
  ~LoadStats();

  // Thread-safe; never takes a lock.
  void addStreamBytes(size_t bytes) { streamBytes_.fetch_add(bytes, std::memory_order_relaxed); }
  void tick(Duration lockHeld);
  void command(std::string_view name, Duration lockHeld);

 private:
  explicit LoadStats(std::FILE* out) : out_(out) {}
  void line(const char* format, ...);

  std::FILE* const out_;
  std::mutex writeLock_;  // one line at a time; never held with another lock taken inside
  std::atomic<uint64_t> streamBytes_{0};
  uint64_t bytesAtLastTick_ = 0;  // only the broadcaster reads and writes it
};

// Measures how long a lock is held: construct right after taking the lock,
// call `held()` right before releasing it.
class LockTimer {
 public:
  LockTimer() : start_(std::chrono::steady_clock::now()) {}
  LoadStats::Duration held() const { return std::chrono::steady_clock::now() - start_; }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qintara
