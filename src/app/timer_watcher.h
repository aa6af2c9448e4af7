// The once-a-second countdown watcher of the running server.
#pragma once

#include "server/server_context.h"

namespace qintara {

// One tick: under the state lock, lets an expired countdown act on the
// current game and marks the game changed only when it acted.
void timerWatcherTick(ServerContext& ctx) EXCLUDES(ctx.state.mutex);

}  // namespace qintara
