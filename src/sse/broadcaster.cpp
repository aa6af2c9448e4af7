#include "sse/broadcaster.h"

#include <optional>
#include <vector>

#include "sse/views.h"

namespace qintara {

void broadcastTick(ServerContext& ctx, EventHub& hub) {
  MutexLock tick(hub.tickLock);
  ViewCache& cache = hub.viewCache();
  const auto now = StudentBoard::Clock::now();
  // The tick's own copy of the game: the journals are shared, so the copy
  // costs the companies' state fields, and the views are built without the
  // state lock.
  GameSnapshot game;
  std::shared_ptr<const SeatTable> seats;
  EventHub::Listing listing;
  auto encoded = std::make_shared<EncodedViews>();
  LoadStats::Duration lockHeld{};
  {
    StateLock locked(ctx.state);
    LockTimer timer;
    const bool streamsChanged = hub.takeChanged();
    if (!ctx.state.broadcastPending && !streamsChanged && !cache.board.due(now)) return;
    ctx.state.broadcastPending = false;
    encoded->changes = ctx.state.changes.load(std::memory_order_relaxed);
    listing = hub.list();  // the subscriber lock, inside the state lock
    game = locked.snapshot();
    seats = ctx.state.seats;
    lockHeld = timer.held();
  }
  if (ctx.loadStats) ctx.loadStats->tick(lockHeld);
  std::optional<ViewBatch> views;
  views.emplace(ctx, *game, std::move(seats), std::move(listing.online), cache, now);
  for (const auto& subscriber : listing.subscribers) views->request(subscriber->role(), subscriber->token());
  views->gather();
  // Encoding reads no game. The copy goes first, so that the journals it
  // shares are the live game's own again while the texts are written.
  game.reset();
  std::vector<Payload> payloads = views->encode(*encoded);
  hub.keepViews(std::move(encoded));
  // Queues that never wait on a stream.
  for (size_t i = 0; i < listing.subscribers.size(); ++i) listing.subscribers[i]->offer(std::move(payloads[i]));
}

}  // namespace qintara
