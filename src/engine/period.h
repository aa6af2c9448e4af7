// The period advance: ages receivables, transit, work in progress, line
// installation and development by one period, puts every active company back
// at stage 1 with a clean period (so a company that waited at stage 5, rescued
// or founded once the market was open, joins here), resets the market, draws
// the new forecast, plays the AI companies' pre-market turn and announces the
// period in the news.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// The figures of a period not begun: no capacity used, no advertising, no
// bids and an empty ledger. The period advance starts every company from them;
// the views of a company that sits out the open period show them.
void clearPeriodFigures(CompanyState& c);

// Moves the game to its next period (from preparation to year 1, half 1).
// The caller marks the game changed.
void startNextPeriod(Game& game, const Clock& clock);

}  // namespace qintara
