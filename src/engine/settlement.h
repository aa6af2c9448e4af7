// Settling the market and closing the period's books: free-bid matching, the
// period-end charges, depreciation and tax at year end, emergency loans, the
// history row, bankruptcy and the move to the reporting stage.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// Settles the current market and closes the period for every company in it
// (active, stages 1 to 3); at a year end a company outside the market still
// ends its tax year. The market ends "closed". The caller marks the game
// changed.
void settleMarketAndEnterReport(Game& game, const Clock& clock);

}  // namespace qintara
