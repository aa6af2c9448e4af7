// The broadcaster: five times a second it checks whether the game changed
// and, if so, hands every open stream a fresh view.
#pragma once

#include <chrono>
#include <cstdio>

#include "sse/subscribers.h"
#include "types/server_context.h"

namespace qintara {

// One tick. When the broadcast-pending flag is set: clears it and, under the
// state lock, gathers every stream's view (each document at most once); then,
// after releasing the lock, encodes the views and puts each into its stream's
// one-slot queue. Changes within one tick reach each stream as one view.
void broadcastTick(ServerContext& ctx, EventHub& hub) EXCLUDES(stateLock);

// For the benchmarks: when QINTARA_BROADCAST_STATS names a file, each tick
// that built views appends how long it held the state lock, in milliseconds.
class BroadcastStats {
 public:
  BroadcastStats();
  ~BroadcastStats();
  BroadcastStats(const BroadcastStats&) = delete;
  BroadcastStats& operator=(const BroadcastStats&) = delete;

  void recordLockHold(std::chrono::steady_clock::duration held);

 private:
  std::FILE* out_ = nullptr;  // written by the broadcast ticks, one at a time
};

}  // namespace qintara
