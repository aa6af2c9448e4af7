/*
 * Finds the member through the seat table, then copies the company's entire log and audit trail
 * into the reply's extra without changing the game.
 */
#include "handlers/student/logs.h"

#include "handlers/student/frame.h"
#include "game/records_json.h"

namespace qintara {

Outcome studentLogs(Game& game, const SeatTable& seats, std::string_view token) {
  auto found = findSeatByToken(game, seats, token);
  if (!found) return Outcome::refuse("未登录");
  Json extra = Json::object();
  extra["log"] = found->company->log;
  extra["audit"] = found->company->audit;
  return Outcome::success("ok", std::move(extra));
}

}  // namespace qintara
