/*
 * Holds the two bookkeeping steps callers run under the state lock after changing the game.
 */
#include "server/server_state.h"

namespace qintara {

void markChanged(ServerState& state) {
  GameUnderLock::of(state).game().version += 1;
  state.broadcastPending = true;
  state.savePending = true;
  // The release increment follows the flag writes, so lock-free readers who see the new count know
  // a change was marked.
  state.changes.fetch_add(1, std::memory_order_release);
}

// The pointer is replaced, not the table, so holders of the old table keep reading it unchanged.
void refreshSeats(ServerState& state) { state.seats = SeatTable::of(GameUnderLock::of(state).game()); }

}  // namespace qintara
