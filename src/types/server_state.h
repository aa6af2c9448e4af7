// The process-wide game state: the current game under the state lock, and the
// two change flags that the broadcaster and the autosaver watch.
#pragma once

#include <memory>
#include <mutex>

#include "types/records.h"

namespace qintara {

struct ServerState {
  // The state lock. Guards `game`, everything reachable from it and the flags.
  // Taken before the subscriber lock, never while holding it.
  std::mutex lock;
  std::unique_ptr<Game> game;   // never null after start-up
  bool broadcastPending = false;
  bool savePending = false;
};

// Announces a change of the current game: version + 1, both flags set.
// Requires the state lock.
void markChanged(ServerState& state);

}  // namespace qintara
