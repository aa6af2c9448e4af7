// One token bucket per key (a network address): a key may spend `capacity`
// tokens at once, and gets one back every `refillNanos`. A burst up to the
// capacity passes at once; beyond it the key gets one a refill interval.
//
// A bucket is kept as the moment it will be full again, so an idle key and
// an unknown key are the same, and a full table can forget every bucket that
// is full. The table is bounded: it tracks at most `tracked` keys; when it is
// full and none is full again, the bucket with the most tokens goes (the one
// that matters least), so a client with very many addresses cannot grow it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/mutex.h"

namespace qintara {

class TokenBuckets {
 public:
  struct Policy {
    int64_t capacity = 0;     // tokens of a full bucket, above 0
    int64_t refillNanos = 0;  // time to get one token back, above 0
    size_t tracked = 0;       // most keys held at once, above 0
  };

  explicit TokenBuckets(Policy policy) : policy_(policy) {}

  // Nanoseconds until the key has a token; 0 when it has one now.
  int64_t waitLeft(std::string_view key, int64_t nowNanos) const;
  // Spends one token of the key (one it does not have is not spent); true
  // when that emptied the bucket, so that the key must now wait.
  bool take(std::string_view key, int64_t nowNanos);
  // The keys that must wait now, with the nanoseconds left.
  std::vector<std::pair<std::string, int64_t>> waiting(int64_t nowNanos) const;
  // Fills the key's bucket; false when it was full already.
  bool refill(std::string_view key);
  void clear();
  size_t trackedKeys() const;

 private:
  int64_t waitLeftLocked(std::string_view key, int64_t nowNanos) const REQUIRES(mutex_);
  void makeRoom(int64_t nowNanos) REQUIRES(mutex_);

  const Policy policy_;
  mutable Mutex mutex_;
  // When each bucket is full again (Unix nanoseconds); the key is absent or
  // the time past when it is full.
  std::map<std::string, int64_t, std::less<>> fullAt_ GUARDED_BY(mutex_);
};

}  // namespace qintara
