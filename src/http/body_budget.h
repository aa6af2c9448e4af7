// One memory budget for the request bodies the server is still receiving,
// across all connections and addresses. Each connection may hold a body up to
// kMaxBodyBytes, and the connection limits let thousands be open, so bodies
// that arrive slowly or never end could otherwise take gigabytes; within the
// budget they take at most its size. When a body's growth would pass it, the
// oldest unfinished bodies are dropped first (the slow ones: a body that
// arrives at the pace of a classroom's network is done in milliseconds), the
// teacher machine's only after every other; a dropped body's connection is
// told the server is busy and closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qintara::http {

class BodyBudget;

// The bytes one unfinished body holds; given back when the claim ends or the
// budget drops it.
class BodyClaim {
 public:
  BodyClaim() = default;
  BodyClaim(BodyClaim&& other) noexcept;
  BodyClaim& operator=(BodyClaim&& other) noexcept;
  BodyClaim(const BodyClaim&) = delete;
  BodyClaim& operator=(const BodyClaim&) = delete;
  ~BodyClaim();

  explicit operator bool() const { return budget_ != nullptr; }
  uint64_t id() const { return id_; }
  // The body holds `bytes` now. When the budget is then over, the oldest
  // claims are dropped until it is not; false when that dropped this one.
  bool resize(size_t bytes);
  void release();

 private:
  friend class BodyBudget;
  BodyClaim(std::shared_ptr<BodyBudget> budget, uint64_t id) : budget_(std::move(budget)), id_(id) {}
  std::shared_ptr<BodyBudget> budget_;
  uint64_t id_ = 0;
};

class BodyBudget : public std::enable_shared_from_this<BodyBudget> {
 public:
  explicit BodyBudget(size_t bytes) : bytes_(bytes) {}

  // A claim for a body that has begun to arrive, holding nothing yet.
  // `teacherMachine` claims are dropped last. `drop` is called once if the
  // budget drops the claim to make room for another: on whatever thread
  // grew that one, never under the budget's lock, and never for the claim
  // whose own growth dropped it (its resize says so).
  BodyClaim open(bool teacherMachine, std::function<void()> drop);
  size_t heldBytes() const;

 private:
  friend class BodyClaim;
  bool resize(uint64_t id, size_t bytes);
  void release(uint64_t id);

  struct Entry {
    size_t bytes = 0;
    std::function<void()> drop;
  };
  const size_t bytes_;
  mutable std::mutex mutex_;
  // By claim id, which grows with each claim: the oldest first.
  std::map<uint64_t, Entry> others_;
  std::map<uint64_t, Entry> teacherMachine_;
  size_t held_ = 0;
  uint64_t nextId_ = 1;
};

}  // namespace qintara::http
