/*
 * Builds the equity-race chart data. A PeriodAxis gathers the periods of every registered
 * company's history into a map ordered by (year, half). Each company's rows are then placed at
 * their axis positions, and the series are ordered by latest equity.
 */
#include "engine/equity_race.h"

#include <algorithm>
#include <iterator>

#include "game/journal.h"

namespace qintara {

void PeriodAxis::addRows(const std::vector<PeriodHistory>& history) {
  // emplace keeps the first label seen for a (year, half); a later company's row for the same
  // period does not replace it.
  for (const PeriodHistory& row : history) labels_.emplace(std::make_pair(row.year, row.half), row.label);
}

std::vector<std::string> PeriodAxis::labels() const {
  std::vector<std::string> out;
  out.reserve(labels_.size());
  for (const auto& entry : labels_) out.push_back(entry.second);
  return out;
}

std::optional<size_t> PeriodAxis::find(int32_t year, int32_t half) const {
  auto at = labels_.find(std::make_pair(year, half));
  if (at == labels_.end()) return std::nullopt;
  // The position is the key's rank in the sorted map, found by walking from the start, so it takes
  // time linear in the axis size.
  return static_cast<size_t>(std::distance(labels_.begin(), at));
}

void to_json(Json& j, const RaceSeries& s) {
  j = Json::object();
  j["id"] = s.id;
  Json equity = Json::array();
  // A period without a row is written as JSON null.
  for (const auto& value : s.equity) equity.push_back(value ? Json(*value) : Json());
  j["equity"] = std::move(equity);
}

void to_json(Json& j, const EquityRace& race) {
  j = Json::object();
  j["periods"] = race.periods;
  j["current"] = race.current;
  j["series"] = race.series;
}

EquityRace equityRace(const Game& game) {
  PeriodAxis axis;
  for (const Company& c : game.companies)
    if (c.registered) axis.addRows(c.history);
  EquityRace race;
  race.periods = axis.labels();
  if (game.year > 0) {
    if (auto at = axis.find(game.year, game.half)) {
      race.current = static_cast<int32_t>(*at);
    } else {
      race.current = static_cast<int32_t>(race.periods.size());
      race.periods.push_back(periodLabel(game));
    }
  }

  std::vector<std::pair<int32_t, RaceSeries>> ranked;  // latest equity, series
  for (const Company& c : game.companies) {
    if (!c.registered || c.history.empty()) continue;
    RaceSeries s;
    s.id = c.id;
    size_t last = 0;
    int32_t latest = 0;
    for (const PeriodHistory& row : c.history) {
      // Every row of a registered company was added to the axis above, so find always returns a
      // position here.
      const size_t at = *axis.find(row.year, row.half);
      // resize fills the gaps with empty values, so the vector ends at the company's last period.
      if (s.equity.size() <= at) s.equity.resize(at + 1);
      s.equity[at] = row.equity;
      // Rows need not be in order: latest takes the equity of the row furthest along the axis;
      // e.g. rows at positions 2 then 0 keep position 2's equity.
      if (at >= last) {
        last = at;
        latest = row.equity;
      }
    }
    ranked.emplace_back(latest, std::move(s));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  race.series.reserve(ranked.size());
  for (auto& entry : ranked) race.series.push_back(std::move(entry.second));
  return race;
}

}  // namespace qintara
