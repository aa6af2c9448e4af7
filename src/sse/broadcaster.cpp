#include "sse/broadcaster.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "sse/views.h"

namespace qintara {

BroadcastStats::BroadcastStats() {
  const char* path = std::getenv("QINTARA_BROADCAST_STATS");
  if (path && *path) out_ = std::fopen(path, "a");
}

BroadcastStats::~BroadcastStats() {
  if (out_) std::fclose(out_);
}

void BroadcastStats::recordLockHold(std::chrono::steady_clock::duration held) {
  if (!out_) return;
  std::fprintf(out_, "%.3f\n", std::chrono::duration<double, std::milli>(held).count());
  std::fflush(out_);
}

void broadcastTick(ServerContext& ctx, EventHub& hub) {
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  std::optional<ViewBatch> views;
  std::chrono::steady_clock::time_point lockedAt;
  {
    StateLock locked(ctx.state);
    lockedAt = std::chrono::steady_clock::now();
    if (!ctx.state.broadcastPending) return;
    ctx.state.broadcastPending = false;
    EventHub::Listing listing = hub.list();  // the subscriber lock, inside the state lock
    views.emplace(ctx, ctx.state.game(), std::move(listing.online));
    for (const auto& subscriber : listing.subscribers) views->request(subscriber->role(), subscriber->token());
    subscribers = std::move(listing.subscribers);
  }
  ctx.broadcastStats.get().recordLockHold(std::chrono::steady_clock::now() - lockedAt);
  // Outside the state lock: encoding, and queues that never wait on a stream.
  std::vector<Payload> payloads = views->encode();
  for (size_t i = 0; i < subscribers.size(); ++i) subscribers[i]->offer(std::move(payloads[i]));
}

}  // namespace qintara
