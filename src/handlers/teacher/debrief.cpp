/*
 * Serves the teacher's debrief. The game is reduced to a DebriefInput under the state lock, the
 * figures are computed from it with today's local date, and each figure is copied into the reply
 * envelope.
 */
#include "handlers/teacher/debrief.h"

#include "engine/debrief.h"
#include "handlers/http_common.h"
#include "base/text.h"

namespace qintara {

std::string debriefDate(const Clock& clock) {
  const std::tm t = clock.localTime();
  // std::tm counts years from 1900 and months from 0, hence the offsets.
  return strf("%d年%d月%d日", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

http::Handler handleTeacherDebrief(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    DebriefInput input;
    {
      StateLock locked(ctx.state);
      input = gatherDebrief(locked.game());
    }
    Json body = envelope(true, "ok");
    const Json figures = computeDebrief(input, debriefDate(*ctx.clock));
    // A figure whose key matches an envelope key overwrites it.
    for (const auto& item : figures.items()) body[item.key()] = item.value();
    return writeJSON(in, body);
  };
}

}  // namespace qintara
