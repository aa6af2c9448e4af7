// Counts attempts per key (a network address, a seat) and makes a key wait
// once it has made too many: `limit` attempts within `window` of the key's
// first one start a wait of `wait`, after which the key starts afresh.
//
// The table is bounded: it tracks at most `capacity` keys. When it is full, a
// new key first sweeps out the keys whose window and wait are over, then, if
// none was, drops the key that matters least (the earliest window, waiting no
// longer than the others); so a client with very many addresses cannot grow
// it, and at worst frees an old count.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qintara {

class AttemptLimiter {
 public:
  struct Policy {
    int limit = 0;
    int64_t windowNanos = 0;
    int64_t waitNanos = 0;
    size_t capacity = 0;
  };

  explicit AttemptLimiter(Policy policy) : policy_(policy) {}

  // Nanoseconds the key must still wait; 0 when it may try now.
  int64_t waitLeft(std::string_view key, int64_t nowNanos) const;
  // Counts one attempt of the key (one made while it waits adds nothing);
  // true when it started the key's wait.
  bool count(std::string_view key, int64_t nowNanos);
  // The keys that wait now, with the nanoseconds left.
  std::vector<std::pair<std::string, int64_t>> waiting(int64_t nowNanos) const;
  // Forgets the key; false when it was not tracked.
  bool forget(std::string_view key);
  // Forgets every key that begins with `prefix`.
  void forgetPrefix(std::string_view prefix);
  void clear();
  size_t trackedKeys() const;

 private:
  struct Entry {
    int attempts = 0;
    int64_t windowStart = 0;
    int64_t waitUntil = 0;  // 0: not waiting
  };
  bool stale(const Entry& e, int64_t nowNanos) const;
  void makeRoom(int64_t nowNanos);

  const Policy policy_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace qintara
