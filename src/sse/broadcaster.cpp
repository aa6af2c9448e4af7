#include "sse/broadcaster.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "sse/views.h"

namespace qintara {
namespace {

// For the benchmarks: when QINTARA_BROADCAST_STATS names a file, each tick
// that built views appends how long it held the state lock, in milliseconds.
void recordLockHold(std::chrono::steady_clock::duration held) {
  static std::FILE* out = [] {
    const char* path = std::getenv("QINTARA_BROADCAST_STATS");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!out) return;
  std::fprintf(out, "%.3f\n", std::chrono::duration<double, std::milli>(held).count());
  std::fflush(out);
}

}  // namespace

void broadcastTick(ServerContext& ctx, EventHub& hub) {
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  std::optional<ViewBatch> views;
  std::chrono::steady_clock::time_point lockedAt;
  {
    std::lock_guard<std::mutex> guard(ctx.state.lock);
    lockedAt = std::chrono::steady_clock::now();
    if (!ctx.state.broadcastPending || !ctx.state.game) return;
    ctx.state.broadcastPending = false;
    EventHub::Listing listing = hub.list();  // the subscriber lock, inside the state lock
    views.emplace(ctx, *ctx.state.game, std::move(listing.online));
    for (const auto& subscriber : listing.subscribers) views->request(subscriber->role(), subscriber->token());
    subscribers = std::move(listing.subscribers);
  }
  recordLockHold(std::chrono::steady_clock::now() - lockedAt);
  // Outside the state lock: encoding, and queues that never wait on a stream.
  std::vector<Payload> payloads = views->encode();
  for (size_t i = 0; i < subscribers.size(); ++i) subscribers[i]->offer(std::move(payloads[i]));
}

}  // namespace qintara
