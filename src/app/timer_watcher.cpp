/*
 * Runs one countdown check for the watcher, holding the state lock so the game and its changed
 * mark move together.
 */
#include "app/timer_watcher.h"

#include "engine/countdown.h"

namespace qintara {

void timerWatcherTick(ServerContext& ctx) {
  StateLock locked(ctx.state);
  if (expireCountdown(locked.game(), *ctx.clock)) markChanged(ctx.state);
}

}  // namespace qintara
