// Code that breaks the state lock's contract, one case per value of
// VIOLATION, each of which the thread-safety analysis must refuse to
// compile; VIOLATION 0 is the same code keeping the contract, which must
// compile, so a refusal is known to come from the broken rule and not from
// the file. tests/thread_safety/check.sh compiles every case.
#include "engine/snapshots.h"
#include "server/server_state.h"

namespace qintara {

int32_t violation(ServerState& state, Company& company) {
#if VIOLATION == 0
  StateLock locked(state);
  dropSnapshots(company);
  state.broadcastPending = true;
  return state.game().year;
#elif VIOLATION == 1
  // A member guarded by the lock, written without it.
  state.broadcastPending = true;
  return 0;
#elif VIOLATION == 2
  // The live game read without the lock.
  return state.game().year;
#elif VIOLATION == 3
  // A function that requires the lock, called without it.
  dropSnapshots(company);
  return 0;
#elif VIOLATION == 4
  // The lock taken again while held: a deadlock.
  StateLock locked(state);
  StateLock again(state);
  return state.game().year;
#elif VIOLATION == 5
  // The game read after the lock's scope ended.
  {
    StateLock locked(state);
    state.broadcastPending = true;
  }
  return state.game().year;
#endif
}

}  // namespace qintara
