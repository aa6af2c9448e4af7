// The equity race: the equity of every registered company at the close of
// each period played, read from the companies' history rows, for the line
// chart of the classroom screen and of the class debrief.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/json.h"
#include "types/records.h"

namespace qintara {

// One company's line; pages take its name from the board or the ranking,
// so the race changes only with the figures.
struct RaceSeries {
  int32_t id = 0;
  // Equity at the close of each period of the race, null for a period the
  // company has no row for; it ends with the company's last row.
  std::vector<std::optional<int32_t>> equity;
};

struct EquityRace {
  // Labels of the periods that have a row, oldest first, followed by the
  // current period while it has not been settled yet.
  std::vector<std::string> periods;
  int32_t current = -1;  // index of the current period in `periods`; -1 in preparation
  // Companies with at least one row, by their latest equity, highest first;
  // equal equity keeps company-list order.
  std::vector<RaceSeries> series;
};

// {"periods":[...],"current":n,"series":[{"id","equity":[...]}]}
void to_json(Json& j, const RaceSeries& s);
void to_json(Json& j, const EquityRace& race);

// Requires the state lock.
EquityRace equityRace(const Game& game);

}  // namespace qintara
