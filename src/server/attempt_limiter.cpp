/*
 * Bounded per-key attempt counting under one mutex. Each key's Entry holds its attempt count in
 * the current window, when that window began, and until when the key must wait. `count` opens
 * windows, counts attempts and starts waits. `waitLeft` and `waiting` only read the entries.
 * `makeRoom` keeps the map at most at `capacity` keys by evicting before a new key is added.
 */
#include "server/attempt_limiter.h"

#include <algorithm>

namespace qintara {

// Only an entry whose wait is over and whose window has run out carries nothing worth keeping, so
// the sweep may drop it without changing any answer.
bool AttemptLimiter::stale(const Entry& e, int64_t nowNanos) const {
  return nowNanos >= e.waitUntil && nowNanos - e.windowStart >= policy_.windowNanos;
}

int64_t AttemptLimiter::waitLeft(std::string_view key, int64_t nowNanos) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  // An untracked key and a key whose wait has passed look alike: neither has to wait.
  if (it == entries_.end() || nowNanos >= it->second.waitUntil) return 0;
  return it->second.waitUntil - nowNanos;
}

bool AttemptLimiter::count(std::string_view key, int64_t nowNanos) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // Room is made before the new entry goes in, so the map never exceeds capacity even for a
    // moment.
    if (entries_.size() >= policy_.capacity) makeRoom(nowNanos);
    it = entries_.emplace(std::string(key), Entry{}).first;
  }
  Entry& e = it->second;
  if (nowNanos < e.waitUntil) return false;  // an attempt while waiting adds nothing
  // Attempts at 0 means the key is fresh or its last wait was just served, so a new window opens
  // at this attempt rather than at a stale windowStart.
  if (e.attempts == 0 || nowNanos - e.windowStart >= policy_.windowNanos) {
    e.attempts = 0;
    e.windowStart = nowNanos;
  }
  e.attempts += 1;
  // With limit 10, attempts 1 to 9 return false and the tenth starts the wait. The count then goes
  // back to 0, so after the wait the next attempt opens a fresh window.
  if (e.attempts < policy_.limit) return false;
  // The wait starts now; afterwards the key begins a new window.
  e.waitUntil = nowNanos + policy_.waitNanos;
  e.attempts = 0;
  return true;
}

std::vector<std::pair<std::string, int64_t>> AttemptLimiter::waiting(int64_t nowNanos) const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& [key, e] : entries_)
    if (nowNanos < e.waitUntil) out.emplace_back(key, e.waitUntil - nowNanos);
  return out;
}

bool AttemptLimiter::forget(std::string_view key) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void AttemptLimiter::forgetPrefix(std::string_view prefix) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Keys are ordered by std::less<>, so all keys that begin with the prefix are contiguous from
  // lower_bound onward. The loop stops at the first key that does not match.
  auto it = entries_.lower_bound(prefix);
  while (it != entries_.end() && std::string_view(it->first).starts_with(prefix)) it = entries_.erase(it);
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
  // An entry matters until its later moment, its window start or its wait end. Evicting the
  // smallest such value drops the oldest count or the soonest-ended wait.
  const auto mattersUntil = [](const Entry& e) { return std::max(e.windowStart, e.waitUntil); };
  auto least = std::min_element(entries_.begin(), entries_.end(), [&](const auto& a, const auto& b) {
    return mattersUntil(a.second) < mattersUntil(b.second);
  });
  entries_.erase(least);
}

}  // namespace qintara
