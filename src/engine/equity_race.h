// The equity race: the equity of every registered company at the close of
// each period played, read from the companies' history rows, for the line
// chart of the classroom screen and of the class debrief.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "game/records.h"

namespace qintara {

// The periods played, oldest first: every period that one of the histories
// added has a row for, with the label of its rows.
class PeriodAxis {
 public:
  void addRows(const std::vector<PeriodHistory>& history);
  size_t size() const { return labels_.size(); }
  std::vector<std::string> labels() const;
  // The period's position on the axis, if a row for it was added.
  std::optional<size_t> find(int32_t year, int32_t half) const;

 private:
  std::map<std::pair<int32_t, int32_t>, std::string> labels_;  // (year, half) -> label
};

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

EquityRace equityRace(const Game& game);

}  // namespace qintara
