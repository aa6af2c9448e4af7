// Settling the market and closing the period's books: free-bid matching, the
// period-end charges, depreciation and tax at year end, emergency loans, the
// history row, bankruptcy and the move to the reporting stage.
#pragma once

#include "types/clock.h"
#include "types/records.h"

namespace qintara {

// Settles the current market and closes the period for every active company;
// the market ends "closed". The caller marks the game changed.
// Requires the state lock.
void settleMarketAndEnterReport(Game& game, const Clock& clock);

}  // namespace qintara
