// Small predicates shared by the period and market engine.
#pragma once

#include <cstdint>

#include "game/records.h"
#include "game/stages.h"

namespace qintara {

// Registered and not bankrupt: the companies the period, the market and the
// AI act on.
inline bool isActive(const Company& c) { return c.registered && !c.bankrupt; }

// An active company in stages 1 to 3: its period's books are open. Only such a
// company takes part in the market and the settlement. It got there at the
// period advance, or was seated before the period's market opened; a company
// rescued from bankruptcy or founded once the market is open waits at stage 5
// and joins at the next advance, and after the settlement every participant is
// at stage 4 or 5, so no period is ever closed twice.
inline bool inOpenPeriod(const Company& c) {
  return isActive(c) && periodOpen(c.stage);
}

// A company on the register at stage 5 of a started class with no history
// row for the open period: it took no part in it. It was founded, seated or
// rescued once the period's market had opened, or it went bankrupt in an
// earlier period; it joins at the next period advance. Whatever its ledger
// and period figures hold belong to an earlier period (or to none).
inline bool sitsOutOpenPeriod(const Game& g, const CompanyState& c) {
  if (g.year <= 0 || !c.registered || c.stage != kStageDone) return false;
  return c.history.empty() || c.history.back().year != g.year || c.history.back().half != g.half;
}

// Whether draftIdx points at an entry of draftOrder.
inline bool draftTurnOpen(const Game& g) {
  return g.draftIdx >= 0 && static_cast<size_t>(g.draftIdx) < g.draftOrder.size();
}

}  // namespace qintara
