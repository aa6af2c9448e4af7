// The broadcaster: five times a second it checks whether the game changed
// and, if so, hands every open stream a fresh view.
#pragma once

#include "sse/subscribers.h"
#include "server/server_context.h"

namespace qintara {

// One tick. When the broadcast-pending flag is set: clears it and, under the
// state lock, gathers every stream's view (each document at most once); then,
// after releasing the lock, encodes the views and puts each into its stream's
// one-slot queue (also when streams joined or left). Changes within one tick
// reach each stream as one view.
void broadcastTick(ServerContext& ctx, EventHub& hub) EXCLUDES(ctx.state.mutex);

}  // namespace qintara
