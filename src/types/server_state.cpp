#include "types/server_state.h"

namespace qintara {

void markChanged(ServerState& state) {
  if (state.game) state.game->version += 1;
  state.broadcastPending = true;
  state.savePending = true;
  state.changes.fetch_add(1, std::memory_order_release);
}

void refreshSeats(ServerState& state) {
  state.seats = state.game ? SeatTable::of(*state.game) : std::make_shared<SeatTable>();
}

}  // namespace qintara
