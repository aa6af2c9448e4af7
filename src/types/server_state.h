// The process-wide game state: the current game under the state lock, and the
// two change flags that the broadcaster and the autosaver watch.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "types/records.h"
#include "types/seat_table.h"

namespace qintara {

struct ServerState {
  // The state lock. Guards `game`, everything reachable from it and the flags.
  // Taken before the subscriber lock, never while holding it.
  std::mutex lock;
  std::unique_ptr<Game> game;   // never null after start-up
  // The seats of `game` by login token; made anew by `refreshSeats` after
  // every change that may move a seat.
  std::shared_ptr<const SeatTable> seats = std::make_shared<SeatTable>();
  bool broadcastPending = false;
  bool savePending = false;
  // How many changes were marked; written under the lock, read without it by
  // streams that want to know whether the last broadcast is still current.
  std::atomic<uint64_t> changes{0};
};

// Announces a change of the current game: version + 1, both flags set.
// Requires the state lock.
void markChanged(ServerState& state);

// Makes the seat table anew from the current game: after a registration, a
// teacher command or a new game. Requires the state lock.
void refreshSeats(ServerState& state);

}  // namespace qintara
