#include "sse/broadcaster.h"

#include <utility>
#include <vector>

#include "sse/views.h"

namespace qintara {

void broadcastTick(ServerContext& ctx, EventHub& hub) {
  std::vector<std::pair<std::shared_ptr<Subscriber>, Payload>> deliveries;
  {
    std::lock_guard<std::mutex> guard(ctx.state.lock);
    if (!ctx.state.broadcastPending || !ctx.state.game) return;
    ctx.state.broadcastPending = false;
    EventHub::Listing listing = hub.list();  // the subscriber lock, inside the state lock
    ViewBatch views(ctx, *ctx.state.game, std::move(listing.online));
    deliveries.reserve(listing.subscribers.size());
    for (auto& subscriber : listing.subscribers) {
      Payload payload = views.forStream(subscriber->role(), subscriber->token());
      deliveries.emplace_back(std::move(subscriber), std::move(payload));
    }
  }
  // Outside the state lock: a queue never waits on its stream.
  for (auto& [subscriber, payload] : deliveries) subscriber->offer(std::move(payload));
}

}  // namespace qintara
