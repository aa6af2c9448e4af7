/*
 * Notes today's lesson for the students with at least one open stream. Who is online is copied
 * from the hub before the state lock is taken.
 */
#include "sse/attendance.h"

#include <unordered_set>

#include "engine/lessons.h"

namespace qintara {

void attendanceTick(ServerContext& ctx, EventHub& hub) {
  std::unordered_set<std::string> online;
  for (const auto& [token, streams] : hub.snapshotOnline())
    if (streams > 0) online.insert(token);
  const std::string today = formatTime(ctx.clock->localTime(), "%Y-%m-%d");
  StateLock locked(ctx.state);
  if (noteLesson(locked.game(), today, online)) markChanged(ctx.state);
}

}  // namespace qintara
