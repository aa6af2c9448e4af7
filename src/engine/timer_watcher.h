// The once-a-second countdown watcher: skips a draft turn whose countdown ran
// out and ends an expired teacher countdown.
#pragma once

#include "types/server_context.h"

namespace qintara {

// One tick: takes the state lock itself, acts only when the current game is
// not paused and its countdown has expired, and marks the game changed only
// when it acted.
void timerWatcherTick(ServerContext& ctx);

}  // namespace qintara
