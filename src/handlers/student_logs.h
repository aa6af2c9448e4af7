// The whole company log and audit trail for a logged-in member.
#pragma once

#include <string_view>

#include "types/outcome.h"
#include "types/records.h"
#include "types/seat_table.h"

namespace qintara {

// `log` and `audit` of the company of the member holding the token, or "未登录".
// Reads only.
// Requires the state lock.
Outcome studentLogs(Game& game, const SeatTable& seats, std::string_view token);

}  // namespace qintara
