// The process-wide game state: the current game and the change flags that
// the broadcaster and the autosaver watch, all under the state's own lock.
//
//   StateLock locked(ctx.state);     // takes ctx.state.mutex
//   Game& game = locked.game();      // the live game, only through a guard
//   ...                              // change the game, nothing slow
//   markChanged(ctx.state);
//
// The lock is a capability of this state object, not of the process: the
// thread-safety analysis checks every guarded member against the lock of the
// state it belongs to, and a function that needs the lock says whose, as in
// REQUIRES(ctx.state.mutex). The game itself is reached only through a guard
// (StateLock, or GameUnderLock in a function whose caller holds the lock),
// and what the guard hands out is bound to the guard's life: a reference
// returned from the function that holds the guard, or taken from a guard
// that ends with the statement, does not compile. The compiler follows a
// reference no further than that: one stored in a variable of an outer
// scope, in an object or in a lambda's capture is the code's own care, so
// keep references to the game inside the guard's scope. A copy for use
// without the lock is a GameSnapshot, which cannot be confused with the
// live game.
//
// The state lock is taken before the subscriber lock, never while holding it.
// Keep file I/O, hashing and parsing out of it: every request waits on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "game/records.h"
#include "game/retired.h"
#include "server/seat_table.h"

namespace qintara {

// A copy of the game taken under the lock and shared by nobody who changes
// it: read by any thread without a lock (the broadcaster builds its views
// from one).
using GameSnapshot = std::shared_ptr<const Game>;

class ServerState {
 public:
  // The state lock, taken through StateLock. Guards every member below but
  // `changes`, and the game.
  Mutex mutex;

  // The views must be sent again at the next broadcast tick.
  bool broadcastPending GUARDED_BY(mutex) = false;
  // The game must be written to its class file at the next autosave tick.
  bool savePending GUARDED_BY(mutex) = false;
  // The seats of the game by login token; made anew by `refreshSeats` after
  // every change that may move a seat.
  std::shared_ptr<const SeatTable> seats GUARDED_BY(mutex) = std::make_shared<SeatTable>();
  // Save texts are numbered under the lock; the class file writer keeps the
  // number of the newest text on disk and drops older ones.
  uint64_t saveSequence GUARDED_BY(mutex) = 0;
  // How many changes were marked; written under the lock, read without it by
  // streams that want to know whether the last broadcast is still current.
  std::atomic<uint64_t> changes{0};

 private:
  friend class StateLock;
  friend class GameUnderLock;
  // Defined only in tests/support/unshared_state.h, for tests that call the
  // handlers one at a time on their own thread with no server running.
  friend struct UnsharedState;
  Game game_ GUARDED_BY(mutex);  // the current game; there is one from start-up on
};

// The live game as a guard hands it out. Not copyable: a guard's copy would
// outlive the guard's lock.
class LiveGame {
 public:
  LiveGame(const LiveGame&) = delete;
  LiveGame& operator=(const LiveGame&) = delete;

  // The current game, for as long as this guard lives.
  Game& game() LIFETIME_BOUND { return *game_; }
  // A copy of the current game to read after the lock is released. The
  // journals are shared with the live game, so the copy costs the companies'
  // state fields.
  GameSnapshot snapshot() const { return std::make_shared<const Game>(*game_); }

 protected:
  LiveGame() = default;
  ~LiveGame() = default;
  Game* game_ = nullptr;  // set by the guard once its lock is held
};

// Holds the state lock from construction to the end of the scope. What the
// game drops meanwhile through `retire` is freed after the lock is released.
class SCOPED_CAPABILITY StateLock : public LiveGame {
 public:
  explicit StateLock(ServerState& state) ACQUIRE(state.mutex) : mutex_(state.mutex) {
    mutex_.lock();
    game_ = &state.game_;
  }
  ~StateLock() RELEASE() { mutex_.unlock(); }

 private:
  RetiredPieces retired_;  // made before the lock is taken, freed after it is released
  Mutex& mutex_;
};

// The live game in a function whose caller holds the state lock:
//
//   GameUnderLock live = GameUnderLock::of(ctx.state);
//
// made only where the analysis sees that lock held, and like StateLock it
// lets no reference to the game out of the function. Made by a function, not
// a constructor, because the analysis checks what a function requires at
// every call but not what a constructor requires when it makes a temporary.
class GameUnderLock : public LiveGame {
 public:
  static GameUnderLock of(ServerState& state) REQUIRES(state.mutex) { return GameUnderLock(state); }

 private:
  explicit GameUnderLock(ServerState& state) { game_ = &state.game_; }
};

// Announces a change of the current game: version + 1, both flags set.
void markChanged(ServerState& state) REQUIRES(state.mutex);

// Makes the seat table anew from the current game: after a registration, a
// teacher command or a new game.
void refreshSeats(ServerState& state) REQUIRES(state.mutex);

}  // namespace qintara
