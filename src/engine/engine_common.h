// Small predicates shared by the period and market engine.
#pragma once

#include <cstdint>

#include "types/records.h"

namespace qintara {

// Registered and not bankrupt: the companies the period, the market and the
// AI act on.
inline bool isActive(const Company& c) { return c.registered && !c.bankrupt; }

// The rules' periodsPerYear when it is 1, 2 or 4; any other value counts as 1.
inline int32_t effectivePeriodsPerYear(const Rules& rules) {
  const int32_t p = rules.periodsPerYear;
  return p == 1 || p == 2 || p == 4 ? p : 1;
}

// Whether draftIdx points at an entry of draftOrder.
inline bool draftTurnOpen(const Game& g) {
  return g.draftIdx >= 0 && static_cast<size_t>(g.draftIdx) < g.draftOrder.size();
}

}  // namespace qintara
