// The whole company log and audit trail for a logged-in member.
#pragma once

#include <string_view>

#include "game/outcome.h"
#include "game/records.h"
#include "server/seat_table.h"

namespace qintara {

// `log` and `audit` of the company of the member holding the token, or "未登录".
// Reads only.
Outcome studentLogs(Game& game, const SeatTable& seats, std::string_view token);

}  // namespace qintara
