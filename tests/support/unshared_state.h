// The state of a test that calls the handlers one at a time on its own
// thread, with no server running: no other thread can touch it, so the test
// arranges and reads the game and the flags between calls without the lock.
// Never for a state that a running server or a background task shares.
#pragma once

#include "base/thread_annotations.h"
#include "server/server_state.h"

namespace qintara {

struct UnsharedState {
  static Game& game(ServerState& state) NO_THREAD_SAFETY_ANALYSIS { return state.game_; }
  static bool broadcastPending(const ServerState& state) NO_THREAD_SAFETY_ANALYSIS { return state.broadcastPending; }
  static bool savePending(const ServerState& state) NO_THREAD_SAFETY_ANALYSIS { return state.savePending; }
};

}  // namespace qintara
