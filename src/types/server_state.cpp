/*
 * Marks the game changed: its version rises by one, and both broadcast and save are flagged.
 */
#include "types/server_state.h"

namespace qintara {

void markChanged(ServerState& state) {
  state.game().version += 1;
  state.broadcastPending = true;
  state.savePending = true;
}

}  // namespace qintara
