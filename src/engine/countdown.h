// What happens when a countdown runs out: a draft turn is skipped, a teacher
// countdown ends. The server's watcher asks once a second.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// Acts only when the game is not paused and its countdown has expired: skips
// the draft turn whose countdown ran out (the next turn's countdown starts),
// or clears any other countdown. True when it changed the game; the caller
// marks it changed.
bool expireCountdown(Game& game, const Clock& clock);

}  // namespace qintara
