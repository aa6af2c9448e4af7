// Code that breaks the state lock's contract, one case per value of
// VIOLATION, each of which the compiler must refuse with the analysis on
// (-Wthread-safety -Wthread-safety-beta -Werror); the diagnostic each case
// must be refused with follows `expect:` on its line. VIOLATION 0 is the
// same kinds of code keeping the contract, which must compile, so a refusal
// is known to come from the broken rule and not from the file.
// tests/thread_safety/check.sh compiles every case.
//
// Not refused, and so not here: a pointer to the game stored in a variable
// of an outer scope and used after the guard's block ends, or a reference
// handed to an object or a function that keeps it. The compiler follows a
// reference only out of the statement or the function that took it.
#include "storage/storage.h"
#include "server/server_state.h"

namespace qintara {

#if VIOLATION == 0
// The guard's game, a function that requires the lock, members of the state
// whose lock is held, and a snapshot read after the lock is gone.
int32_t keepsTheContract(ServerContext& ctx, ServerState& other) {
  GameSnapshot copy;
  {
    StateLock locked(ctx.state);
    Game& game = locked.game();
    game.year += 1;
    markChanged(ctx.state);
    ctx.state.broadcastPending = true;
    PendingSave pending = prepareSave(ctx);
    copy = locked.snapshot();
  }
  StateLock locked(other);
  GameUnderLock live = GameUnderLock::of(other);
  other.savePending = live.game().year != copy->year;
  return copy->year;
}
#elif VIOLATION == 1  // expect: -Wthread-safety-analysis
// A guarded member written without the lock.
void violation(ServerState& state) { state.broadcastPending = true; }
#elif VIOLATION == 2  // expect: -Wthread-safety-analysis
// The live game reached without the lock.
int32_t violation(ServerState& state) { return GameUnderLock::of(state).game().year; }
#elif VIOLATION == 3  // expect: -Wthread-safety-analysis
// A function that requires the lock, called without it.
void violation(ServerState& state) { markChanged(state); }
#elif VIOLATION == 4  // expect: -Wthread-safety-analysis
// The lock taken again while held: a deadlock.
void violation(ServerState& state) {
  StateLock locked(state);
  StateLock again(state);
}
#elif VIOLATION == 5  // expect: -Wthread-safety-analysis
// A guarded member read after the guard's scope ended.
bool violation(ServerState& state) {
  { StateLock locked(state); }
  return state.savePending;
}
#elif VIOLATION == 6  // expect: -Wreturn-stack-address
// A reference to the game returned from the function that held the guard.
Game& violation(ServerState& state) {
  StateLock locked(state);
  return locked.game();
}
#elif VIOLATION == 7  // expect: -Wreturn-stack-address
// The same through a name and a pointer.
Game* violation(ServerState& state) {
  StateLock locked(state);
  Game& game = locked.game();
  return &game;
}
#elif VIOLATION == 8  // expect: -Wdangling
// A reference bound from a guard that ends with the statement.
int32_t violation(ServerState& state) {
  Game& game = StateLock(state).game();
  return game.year;
}
#elif VIOLATION == 9  // expect: -Wreturn-stack-address
// A reference from the guard of a function whose caller holds the lock,
// returned past that guard.
Game& violation(ServerState& state) REQUIRES(state.mutex) {
  GameUnderLock live = GameUnderLock::of(state);
  return live.game();
}
#elif VIOLATION == 10  // expect: -Wthread-safety-precise
// One state's game read under another state's lock.
int32_t violation(ServerState& state, ServerState& other) {
  StateLock locked(state);
  return GameUnderLock::of(other).game().year;
}
#elif VIOLATION == 11  // expect: -Wthread-safety-precise
// One state's guarded member written under another state's lock.
void violation(ServerState& state, ServerState& other) {
  StateLock locked(state);
  other.broadcastPending = true;
}
#elif VIOLATION == 12  // expect: -Wthread-safety-precise
// A function that requires one state's lock, called under another's.
void violation(ServerState& state, ServerState& other) {
  StateLock locked(state);
  markChanged(other);
}
#elif VIOLATION == 13  // expect: -Wthread-safety-precise
// A handler step that requires its context's lock, called under another
// context's lock.
PendingSave violation(ServerContext& ctx, ServerContext& other) {
  StateLock locked(other.state);
  return prepareSave(ctx);
}
#endif

}  // namespace qintara
