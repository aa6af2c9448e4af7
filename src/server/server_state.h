// The process-wide game state: the current game and the two change flags that
// the broadcaster and the autosaver watch, all under the state lock.
//
//   StateLock locked(ctx.state);     // the only way to take the lock
//   Game& game = ctx.state.game();
//   ...                              // change the game, nothing slow
//   markChanged(ctx.state);
//
// The state lock is taken before the subscriber lock, never while holding it.
// Keep file I/O, hashing and parsing out of it: every request waits on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "game/records.h"
#include "game/retired.h"
#include "server/seat_table.h"
#include "server/state_lock.h"

namespace qintara {

class ServerState {
 public:
  // The current game; there is one from start-up on.
  Game& game() REQUIRES(stateLock) { return game_; }
  const Game& game() const REQUIRES(stateLock) { return game_; }
  // Makes `game` the current game.
  void setGame(Game game) REQUIRES(stateLock) { game_ = std::move(game); }

  // The views must be sent again at the next broadcast tick.
  bool broadcastPending GUARDED_BY(stateLock) = false;
  // The game must be written to its class file at the next autosave tick.
  bool savePending GUARDED_BY(stateLock) = false;
  // The seats of the game by login token; made anew by `refreshSeats` after
  // every change that may move a seat.
  std::shared_ptr<const SeatTable> seats GUARDED_BY(stateLock) = std::make_shared<SeatTable>();
  // How many changes were marked; written under the lock, read without it by
  // streams that want to know whether the last broadcast is still current.
  std::atomic<uint64_t> changes{0};

 private:
  friend class StateLock;
  std::mutex mutex_;
  Game game_ GUARDED_BY(stateLock);
};

// Holds the state lock from construction to the end of the scope. What the
// game drops meanwhile through `retire` is freed after the lock is released.
class SCOPED_CAPABILITY StateLock {
 public:
  explicit StateLock(ServerState& state) ACQUIRE(stateLock) : lock_(state.mutex_) {}
  ~StateLock() RELEASE() {}
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  RetiredPieces retired_;  // made before the lock is taken, freed after it is released
  std::lock_guard<std::mutex> lock_;
};

// Announces a change of the current game: version + 1, both flags set.
void markChanged(ServerState& state) REQUIRES(stateLock);

// Makes the seat table anew from the current game: after a registration, a
// teacher command or a new game.
void refreshSeats(ServerState& state) REQUIRES(stateLock);

}  // namespace qintara
