// Takes the register: every few seconds the students with an open page are
// noted in today's lesson of the class (engine/lessons.h).
#pragma once

#include "sse/subscribers.h"
#include "server/server_context.h"

namespace qintara {

// One tick: copies who is online (subscriber lock), then notes today's lesson
// under the state lock and marks the game changed when it did change.
void attendanceTick(ServerContext& ctx, EventHub& hub) EXCLUDES(ctx.state.mutex);

}  // namespace qintara
