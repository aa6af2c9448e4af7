// The broadcaster: five times a second it checks whether the game changed
// and, if so, hands every open stream a fresh view.
#pragma once

#include "sse/subscribers.h"
#include "server/server_context.h"

namespace qintara {

// One tick. When the broadcast-pending flag is set (also when streams joined
// or left, or a board held back from the students is due): clears it and,
// under the state lock, copies the game; then, after releasing the lock,
// gathers every stream's view from the copy (each document at most once, the
// companies' student views on the hub's encoding pool), encodes what changed
// since the last tick on that pool, and
// puts each view into its stream's one-slot queue. Changes within one tick
// reach each stream as one view.
void broadcastTick(ServerContext& ctx, EventHub& hub) EXCLUDES(ctx.state.mutex);

}  // namespace qintara
