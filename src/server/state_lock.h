// The state lock as the thread-safety analysis knows it. The server's game
// is shared by the request threads and the background tasks and is touched
// only under the state lock; every function that reads or changes it is
// declared REQUIRES(stateLock), and StateLock (server/server_state.h) is the
// only way to hold it. The core takes no lock itself: the annotation says
// what its caller must hold.
#pragma once

#include "base/thread_annotations.h"

namespace qintara {

class CAPABILITY("state lock") StateLockCapability {};

// Only named in annotations; never defined, never used at run time.
extern StateLockCapability stateLock;

// For a game no other thread can reach (a copy taken under the state lock):
// lets the functions that read a game, which need the state lock when they
// read the live one, run on the copy without it. Touch nothing of the live
// state (ServerState) while it is held.
class SCOPED_CAPABILITY PrivateGameAccess {
 public:
  PrivateGameAccess() ACQUIRE(stateLock) {}
  ~PrivateGameAccess() RELEASE() {}
  PrivateGameAccess(const PrivateGameAccess&) = delete;
  PrivateGameAccess& operator=(const PrivateGameAccess&) = delete;
};

}  // namespace qintara
