/*
 * Implements the one-slot stream queues and the hub that tracks open streams. Network threads call
 * join and leave, which under the subscriber lock keep the set, the screen count and the per-token
 * counts in step and raise the changed flag. The broadcaster reads them through list or
 * snapshotOnline and hands each Subscriber its newest view through offer, which the stream drains
 * with take.
 */
#include "sse/subscribers.h"

#include <utility>

#include "sse/views.h"

namespace qintara {

Subscriber::Subscriber(StreamRole role, std::string token, std::function<void()> wake)
    : role_(role), token_(std::move(token)), wake_(std::move(wake)) {}

void Subscriber::offer(Payload payload) {
  // Holding the replaced view here lets its release, which may free a large view it alone still
  // owns, run after the slot lock is let go.
  Payload dropped;  // released outside the slot lock
  {
    MutexLock guard(slotLock_);
    dropped = std::exchange(slot_, std::move(payload));
  }
  if (wake_) wake_();
}

Payload Subscriber::take() {
  MutexLock guard(slotLock_);
  return std::exchange(slot_, nullptr);
}

EventHub::EventHub() = default;
EventHub::~EventHub() = default;

ViewCache& EventHub::viewCache() {
  if (!viewCache_) viewCache_ = std::make_unique<ViewCache>();
  return *viewCache_;
}

void EventHub::join(const std::shared_ptr<Subscriber>& subscriber) {
  MutexLock guard(lock_);
  // A duplicate join returns before any count changes, so counts rise once per stream in the set.
  if (!subscribers_.insert(subscriber).second) return;
  if (subscriber->role() == StreamRole::screen) screens_ += 1;
  if (!subscriber->token().empty()) online_[subscriber->token()] += 1;
  changed_ = true;
}

void EventHub::leave(const std::shared_ptr<Subscriber>& subscriber) {
  MutexLock guard(lock_);
  if (subscribers_.erase(subscriber) == 0) return;
  changed_ = true;
  if (subscriber->role() == StreamRole::screen) screens_ -= 1;
  if (subscriber->token().empty()) return;
  auto it = online_.find(subscriber->token());
  if (--it->second == 0) online_.erase(it);
}

OnlineCounts EventHub::snapshotOnline() const {
  MutexLock guard(lock_);
  return online_;
}

EventHub::Listing EventHub::list() const {
  MutexLock guard(lock_);
  Listing listing;
  listing.subscribers.assign(subscribers_.begin(), subscribers_.end());
  listing.online = online_;
  return listing;
}

void EventHub::keepViews(std::shared_ptr<const EncodedViews> views) {
  std::shared_ptr<const EncodedViews> dropped;  // released outside the lock
  MutexLock guard(viewsLock_);
  dropped = std::exchange(lastViews_, std::move(views));
}

std::shared_ptr<const EncodedViews> EventHub::lastViews() const {
  MutexLock guard(viewsLock_);
  return lastViews_;
}

}  // namespace qintara
