// The composite company score (0 to 100 inside the class's equity range):
// equity relative to the class, report accuracy and participation.
#pragma once

#include <cstdint>

#include "game/records.h"

namespace qintara {

struct EquityRange {
  int32_t highest = 0;
  int32_t lowest = 0;
};

// Highest and lowest equity among the registered companies (bankrupt and AI
// ones included); both 0 when none is registered.
EquityRange equityRange(const Game& game);

// What a score is made of.
struct ScoreFigures {
  int32_t equity = 0;
  bool bankrupt = false;
  int32_t reportPasses = 0;  // reports passed at the first try
  int32_t reportsClosed = 0;
  int32_t ops = 0;           // student actions accepted
};

// The score of those figures against an equity range: as computeCompanyScore.
int32_t scoreOfFigures(const ScoreFigures& f, EquityRange range, const Rules& rules);

// The company's score against the class's equity range, weighted by the rules'
// score weights (50/30/20 when they add up to 0 or less). Not clamped: equity
// outside the range passed in scores outside 0 to 100.
int32_t computeCompanyScore(const CompanyState& c, int32_t highestEquity, int32_t lowestEquity,
                            const Rules& rules);

}  // namespace qintara
