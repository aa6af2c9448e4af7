/*
 * Rate-limits attempts per key. Each key counts attempts within a window, and reaching the policy
 * limit starts a wait and resets the count. The table of keys is bounded, and makeRoom evicts keys
 * when it is full. All public methods hold mutex_, and stale and makeRoom run inside count under
 * that lock.
 */
#include "types/attempt_limiter.h"

#include <algorithm>

namespace qintara {

// An entry can be dropped only once its wait is over and its window has fully elapsed.
bool AttemptLimiter::stale(const Entry& e, int64_t nowNanos) const {
  return nowNanos >= e.waitUntil && nowNanos - e.windowStart >= policy_.windowNanos;
}

int64_t AttemptLimiter::waitLeft(std::string_view key, int64_t nowNanos) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end() || nowNanos >= it->second.waitUntil) return 0;
  return it->second.waitUntil - nowNanos;
}

void AttemptLimiter::count(std::string_view key, int64_t nowNanos, std::string_view source) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() >= policy_.capacity) makeRoom(nowNanos);
    it = entries_.emplace(std::string(key), Entry{}).first;
  }
  Entry& e = it->second;
  if (nowNanos >= e.waitUntil) {  // an attempt while waiting adds nothing
    // A zero count means a fresh entry or one whose wait just ended, so a new window starts at
    // this attempt.
    if (e.attempts == 0 || nowNanos - e.windowStart >= policy_.windowNanos) {
      e.attempts = 0;
      e.windowStart = nowNanos;
    }
    e.attempts += 1;
    // With a limit of 3, the third attempt sets waitUntil to now plus waitNanos.
    if (e.attempts >= policy_.limit) {
      // The wait starts now; afterwards the key begins a new window.
      e.waitUntil = nowNanos + policy_.waitNanos;
      e.attempts = 0;
    }
  }
  if (!source.empty()) {
    // A repeated source moves to the end instead of being duplicated, and the oldest is dropped to
    // keep at most kSourcesKept.
    std::erase(e.sources, source);
    if (e.sources.size() >= kSourcesKept) e.sources.erase(e.sources.begin());
    e.sources.emplace_back(source);
  }
}

std::vector<std::string> AttemptLimiter::forget(std::string_view key) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  std::vector<std::string> sources = std::move(it->second.sources);
  entries_.erase(it);
  return sources;
}

void AttemptLimiter::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  entries_.clear();
}

size_t AttemptLimiter::trackedKeys() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return entries_.size();
}

void AttemptLimiter::makeRoom(int64_t nowNanos) {
  std::erase_if(entries_, [&](const auto& item) { return stale(item.second, nowNanos); });
  if (entries_.size() < policy_.capacity) return;
  // When nothing is stale, the entry whose window start or wait end is earliest goes.
  const auto mattersUntil = [](const Entry& e) { return std::max(e.windowStart, e.waitUntil); };
  auto least = std::min_element(entries_.begin(), entries_.end(), [&](const auto& a, const auto& b) {
    return mattersUntil(a.second) < mattersUntil(b.second);
  });
  entries_.erase(least);
}

}  // namespace qintara
