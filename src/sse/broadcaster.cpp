#include "sse/broadcaster.h"

#include <optional>
#include <vector>

#include "sse/views.h"

namespace qintara {

void broadcastTick(ServerContext& ctx, EventHub& hub) {
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  std::optional<ViewBatch> views;
  auto encoded = std::make_shared<EncodedViews>();
  LoadStats::Duration lockHeld{};
  {
    StateLock locked(ctx.state);
    LockTimer timer;
    const bool streamsChanged = hub.takeChanged();
    if (!ctx.state.broadcastPending && !streamsChanged) return;
    ctx.state.broadcastPending = false;
    encoded->changes = ctx.state.changes.load(std::memory_order_relaxed);
    EventHub::Listing listing = hub.list();  // the subscriber lock, inside the state lock
    views.emplace(ctx, ctx.state.game(), std::move(listing.online));
    for (const auto& subscriber : listing.subscribers) views->request(subscriber->role(), subscriber->token());
    subscribers = std::move(listing.subscribers);
    lockHeld = timer.held();
  }
  if (ctx.loadStats) ctx.loadStats->tick(lockHeld);
  // Outside the state lock: encoding, and queues that never wait on a stream.
  std::vector<Payload> payloads = views->encode(*encoded);
  hub.keepViews(std::move(encoded));
  for (size_t i = 0; i < subscribers.size(); ++i) subscribers[i]->offer(std::move(payloads[i]));
}

}  // namespace qintara
