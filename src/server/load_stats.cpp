/*
 * Appends benchmark lines to the file named at start-up. Formatting and writing are serialized per
 * line. Stream bytes accumulate atomically from any thread, and each `tick` reports only the
 * growth since the previous tick.
 */
#include "server/load_stats.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace qintara {
namespace {

double millis(LoadStats::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

std::unique_ptr<LoadStats> LoadStats::fromEnvironment() {
  const char* path = std::getenv("QINTARA_LOAD_STATS");
  // An unset or empty variable and an unopenable file both yield null, and null means nothing is
  // recorded.
  if (!path || !*path) return nullptr;
  std::FILE* out = std::fopen(path, "a");
  if (!out) return nullptr;
  return std::unique_ptr<LoadStats>(new LoadStats(out));
}

LoadStats::~LoadStats() { std::fclose(out_); }

void LoadStats::line(const char* format, ...) {
  // Taking the lock and flushing per line keeps lines from different threads whole and on disk as
  // soon as they are written.
  std::lock_guard<std::mutex> guard(writeLock_);
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
  std::fflush(out_);
}

void LoadStats::tick(Duration lockHeld) {
  const uint64_t bytes = streamBytes_.load(std::memory_order_relaxed);
  // The difference of two readings of a counter that only grows is the bytes sent between ticks.
  const uint64_t since = bytes - bytesAtLastTick_;
  bytesAtLastTick_ = bytes;
  line("tick %.3f %llu\n", millis(lockHeld), static_cast<unsigned long long>(since));
}

void LoadStats::command(std::string_view name, Duration lockHeld) {
  // A string_view need not end in a null character, so its length is passed explicitly through
  // %.*s.
  line("cmd %.*s %.3f\n", static_cast<int>(name.size()), name.data(), millis(lockHeld));
}

}  // namespace qintara
