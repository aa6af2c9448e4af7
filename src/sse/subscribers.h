// The open event streams as the broadcaster sees them: one Subscriber per
// stream with a one-slot queue holding only the newest view, and the hub with
// the subscriber set and the number of open streams per login token.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "sse/online_counts.h"
#include "sse/view_text.h"
#include "base/mutex.h"

namespace qintara {

enum class StreamRole { student, teacher, screen };

struct EncodedViews;
struct ViewCache;

class Subscriber {
 public:
  // `wake` is called after a view was put into the queue; it must not block.
  Subscriber(StreamRole role, std::string token, std::function<void()> wake = {});

  StreamRole role() const { return role_; }
  const std::string& token() const { return token_; }

  // Puts the view into the queue, dropping one that was not written yet.
  // Never waits on the stream.
  void offer(Payload payload);
  // Takes the waiting view out of the queue, if there is one.
  Payload take();

 private:
  const StreamRole role_;
  const std::string token_;
  const std::function<void()> wake_;
  Mutex slotLock_;  // held only to swap the slot
  Payload slot_ GUARDED_BY(slotLock_);
};

class EventHub {
 public:
  EventHub();
  ~EventHub();
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Adds the stream and raises its token's count; every page is to hear of
  // the changed online state at the next broadcast.
  void join(const std::shared_ptr<Subscriber>& subscriber);
  // Removes the stream and lowers its token's count; the same.
  void leave(const std::shared_ptr<Subscriber>& subscriber);
  // Whether a stream joined or left since the last call.
  bool takeChanged() { return changed_.exchange(false); }
  // A copy of the counts.
  OnlineCounts snapshotOnline() const;
  // How many classroom screen pages are connected.
  int screenStreams() const { return screens_.load(); }

  struct Listing {
    std::vector<std::shared_ptr<Subscriber>> subscribers;  // in no fixed order
    OnlineCounts online;
  };
  // Everything the broadcaster needs, taken in one go under the subscriber lock.
  Listing list() const;

  // The views of the last broadcast, from which new streams take their first
  // view; null before the first broadcast.
  void keepViews(std::shared_ptr<const EncodedViews> views);
  std::shared_ptr<const EncodedViews> lastViews() const;

  // Held by the broadcaster for a whole tick: one tick at a time. Taken
  // before the state lock.
  Mutex tickLock;
  // The broadcaster's memory between ticks (sse/views.h), made at the first
  // tick.
  ViewCache& viewCache() REQUIRES(tickLock);

 private:
  // The subscriber lock. Taken after the state lock when both are held
  // (the broadcaster lists the streams under the state lock), never before.
  mutable Mutex lock_;
  std::unordered_set<std::shared_ptr<Subscriber>> subscribers_ GUARDED_BY(lock_);
  // A token's entry goes when its last stream closes, so that tokens of
  // long-gone pages do not pile up.
  OnlineCounts online_ GUARDED_BY(lock_);
  // Streams join and leave on the network threads, which never take the
  // state lock; the broadcaster reads this beside the broadcast-pending flag.
  std::atomic<bool> changed_{false};
  // Changed under lock_, read without it.
  std::atomic<int> screens_{0};
  mutable Mutex viewsLock_;  // held only to swap the pointer
  std::shared_ptr<const EncodedViews> lastViews_ GUARDED_BY(viewsLock_);
  std::unique_ptr<ViewCache> viewCache_ GUARDED_BY(tickLock);
};

}  // namespace qintara
