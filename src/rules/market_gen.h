// The market of a period: the demand forecast drawn at the period advance and
// the order contracts drawn when the market opens. Both are pure functions of
// the rules, the calendar, a company count and the seed; a non-zero rules
// randomSeed makes them reproducible, 0 seeds them from the clock.
#pragma once

#include <vector>

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// The demand of a product for n active companies (n below 1 counts as 1)
// before the forecast's draw: P1 3n, P2 2n, P3 n, P4 n/2 + 1.
int64_t baseDemand(Product p, int64_t n);

// Forecast rows P1, P2, P3 (and P4 under the classic rules) for n active
// companies; n below 1 counts as 1.
std::vector<ForecastItem> generateForecast(const Game& game, int n, const Clock& clock);

// Order contracts for n companies in the draft order (n below 1 counts as 1),
// numbered 1, 2, 3 ... in drawing order, all open.
std::vector<Contract> generateContracts(const Game& game, int n, const Clock& clock);

}  // namespace qintara
