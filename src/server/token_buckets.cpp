/*
 * Keeps one timestamp per key: the moment its bucket is full again. waitLeftLocked turns that into
 * a wait, take spends a token by moving the moment one refill later, and makeRoom bounds the table
 * before a new key goes in. A key that is absent counts as full.
 */
#include "server/token_buckets.h"

#include <algorithm>

namespace qintara {

// A bucket that is full again at `fullAt` owes that much refill time now; it
// has a token while the debt stays within capacity - 1 refills.
int64_t TokenBuckets::waitLeftLocked(std::string_view key, int64_t nowNanos) const {
  auto it = fullAt_.find(key);
  if (it == fullAt_.end()) return 0;
  const int64_t debt = it->second - nowNanos;
  // With capacity 3 and refill 10 at now 0, three takes set fullAt to 10, 20 and 30. The debts 10
  // and 20 give no wait, while 30 leaves 30 - 20 = 10 to wait.
  return std::max<int64_t>(0, debt - (policy_.capacity - 1) * policy_.refillNanos);
}

int64_t TokenBuckets::waitLeft(std::string_view key, int64_t nowNanos) const {
  MutexLock locked(mutex_);
  return waitLeftLocked(key, nowNanos);
}

bool TokenBuckets::take(std::string_view key, int64_t nowNanos) {
  MutexLock locked(mutex_);
  if (waitLeftLocked(key, nowNanos) > 0) return false;
  auto it = fullAt_.find(key);
  if (it == fullAt_.end()) {
    if (fullAt_.size() >= policy_.tracked) makeRoom(nowNanos);
    it = fullAt_.emplace(std::string(key), nowNanos).first;
  }
  // A bucket already full starts from now, so idle time never adds tokens beyond capacity.
  it->second = std::max(it->second, nowNanos) + policy_.refillNanos;
  return waitLeftLocked(key, nowNanos) > 0;
}

std::vector<std::pair<std::string, int64_t>> TokenBuckets::waiting(int64_t nowNanos) const {
  MutexLock locked(mutex_);
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& [key, fullAt] : fullAt_)
    if (const int64_t left = waitLeftLocked(key, nowNanos); left > 0) out.emplace_back(key, left);
  return out;
}

bool TokenBuckets::refill(std::string_view key) {
  MutexLock locked(mutex_);
  auto it = fullAt_.find(key);
  if (it == fullAt_.end()) return false;
  fullAt_.erase(it);
  return true;
}

void TokenBuckets::clear() {
  MutexLock locked(mutex_);
  fullAt_.clear();
}

size_t TokenBuckets::trackedKeys() const {
  MutexLock locked(mutex_);
  return fullAt_.size();
}

void TokenBuckets::makeRoom(int64_t nowNanos) {
  // Buckets already full are the same as absent keys, so dropping them loses nothing.
  std::erase_if(fullAt_, [&](const auto& item) { return item.second <= nowNanos; });
  if (fullAt_.size() < policy_.tracked) return;
  // The bucket full soonest holds the most tokens.
  auto fullest = std::min_element(fullAt_.begin(), fullAt_.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
  fullAt_.erase(fullest);
}

}  // namespace qintara
