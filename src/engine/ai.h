// The computer-run rival companies: a fixed strategy played at the period
// advance, on their draft turns and when the free bidding opens. None of these
// marks the game changed; the callers do.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// Stages 1 to 3 up to locked advertising, for every active AI company:
// a short loan when cash is low, production of P1 from R1, buying R1, advertising.
void runAITurnsBeforeMarket(Game& game, const Clock& clock);

// Plays every consecutive AI draft turn from the current one; ends the draft
// (and enters the AI offers) when the order runs out.
void runAIDraftIfCurrent(Game& game, const Clock& clock);

// Enters the free-bidding offer of each AI company in the period (active,
// stages 1 to 3): all its P1 stock at p1MaxPrice - 1.
void runAIBids(Game& game, const Clock& clock);

}  // namespace qintara
