#include "engine/equity_race.h"

#include <algorithm>
#include <map>
#include <utility>

#include "types/journal.h"

namespace qintara {
namespace {

using PeriodKey = std::pair<int32_t, int32_t>;  // year, half

}  // namespace

void to_json(Json& j, const RaceSeries& s) {
  j = Json::object();
  j["id"] = s.id;
  Json equity = Json::array();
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
  // The periods on the axis: every period some registered company has a row for.
  std::map<PeriodKey, size_t> axis;
  std::map<PeriodKey, std::string> labels;
  for (const Company& c : game.companies) {
    if (!c.registered) continue;
    for (const PeriodHistory& row : c.history) labels.emplace(PeriodKey{row.year, row.half}, row.label);
  }
  EquityRace race;
  for (auto& [key, label] : labels) {
    axis.emplace(key, race.periods.size());
    race.periods.push_back(std::move(label));
  }
  if (game.year > 0) {
    auto at = axis.find(PeriodKey{game.year, game.half});
    if (at != axis.end()) {
      race.current = static_cast<int32_t>(at->second);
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
      const size_t at = axis.at(PeriodKey{row.year, row.half});
      if (s.equity.size() <= at) s.equity.resize(at + 1);
      s.equity[at] = row.equity;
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
