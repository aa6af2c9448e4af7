// The action frame: finds the member's company and seat by login token, applies
// the class-wide gates and the per-company rate limit, and dispatches the
// action through its gate and role check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "handlers/student/requests.h"
#include "base/clock.h"
#include "game/outcome.h"
#include "game/records.h"
#include "server/seat_table.h"

namespace qintara {

inline constexpr int64_t kActionIntervalNanos = 120'000'000;

struct ActionResult {
  Outcome outcome;
  bool changed = false;  // the game changed: the caller marks it
};

// The member holding this login token: the first match in company list order.
struct SeatRef {
  Company* company = nullptr;
  Role seat = Role::kNone;
  Member* member = nullptr;
};
std::optional<SeatRef> findSeatByToken(Game& game, std::string_view token);
// The same through the seat table of the game: one look-up, checked against
// the seat itself; a table entry that no longer matches its seat falls back
// to the walk.
std::optional<SeatRef> findSeatByToken(Game& game, const SeatTable& seats, std::string_view token);

// Runs one action request. Refusals change nothing but the company's rate
// limit time once the request has passed the class-wide gates.
ActionResult runStudentAction(Game& game, const SeatTable& seats, const ActionRequest& request, const Clock& clock);

}  // namespace qintara
