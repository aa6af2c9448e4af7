/*
 * Claims are handed out by open and counted in two maps under one mutex. A claim's resize and
 * destructor call back into the budget by id, and resize evicts the oldest entries, other peers'
 * before the teacher machine's, whenever the total passes the limit.
 */
#include "http/body_budget.h"

#include <utility>
#include <vector>

namespace qintara::http {

// Zeroing the moved-from id and emptying its pointer makes its destructor do nothing, so the bytes
// are given back only once.
BodyClaim::BodyClaim(BodyClaim&& other) noexcept
    : budget_(std::move(other.budget_)), id_(std::exchange(other.id_, 0)) {}

BodyClaim& BodyClaim::operator=(BodyClaim&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::move(other.budget_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

BodyClaim::~BodyClaim() { release(); }

bool BodyClaim::resize(size_t bytes) { return budget_ && budget_->resize(id_, bytes); }

void BodyClaim::release() {
  if (budget_) budget_->release(id_);
  budget_.reset();
  id_ = 0;
}

BodyClaim BodyBudget::open(bool teacherMachine, std::function<void()> drop) {
  std::lock_guard<std::mutex> guard(mutex_);
  const uint64_t id = nextId_++;
  (teacherMachine ? teacherMachine_ : others_).emplace(id, Entry{0, std::move(drop)});
  return BodyClaim(shared_from_this(), id);
}

size_t BodyBudget::heldBytes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return held_;
}

bool BodyBudget::resize(uint64_t id, size_t bytes) {
  std::vector<std::function<void()>> dropped;  // called after the lock is released
  bool keptThis = true;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // An id in neither map falls through to teacherMachine_ and fails the find below.
    auto& owner = others_.contains(id) ? others_ : teacherMachine_;
    auto entry = owner.find(id);
    if (entry == owner.end()) return false;  // dropped already
    // Example: limit 100, A holds 40, B holds 30, and C grows to 50, so held is 120; A, the oldest
    // other, is erased and held falls to 80. A's drop runs after the lock, and C's resize returns
    // true.
    held_ = held_ - entry->second.bytes + bytes;
    entry->second.bytes = bytes;
    while (held_ > bytes_ && !(others_.empty() && teacherMachine_.empty())) {
      auto& from = others_.empty() ? teacherMachine_ : others_;
      auto oldest = from.begin();
      held_ -= oldest->second.bytes;
      if (oldest->first == id) {
        keptThis = false;
      } else {
        dropped.push_back(std::move(oldest->second.drop));
      }
      from.erase(oldest);
    }
  }
  for (auto& drop : dropped)
    if (drop) drop();
  return keptThis;
}

// An id the budget has already dropped is in neither map, and nothing changes.
void BodyBudget::release(uint64_t id) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto* owner : {&others_, &teacherMachine_}) {
    auto entry = owner->find(id);
    if (entry == owner->end()) continue;
    held_ -= entry->second.bytes;
    owner->erase(entry);
    return;
  }
}

}  // namespace qintara::http
