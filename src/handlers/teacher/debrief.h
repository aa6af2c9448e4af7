// The class debrief for the teacher's printable page: its figures as JSON.
#pragma once

#include <string>

#include "http/server.h"
#include "base/clock.h"
#include "server/server_context.h"

namespace qintara {

// "2026年3月5日": the local date the debrief is printed on.
std::string debriefDate(const Clock& clock);

// GET /api/teacher/debrief (loopback only, any method): the reply envelope
// with the debrief's keys (engine/debrief.h). The game is read under the
// state lock; the figures are worked out and encoded after it is released.
http::Handler handleTeacherDebrief(ServerContext& ctx);

}  // namespace qintara
