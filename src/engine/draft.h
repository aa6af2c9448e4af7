// Opening the market and running the contract draft: the advertising ranking,
// the turn pointer and the draft countdown.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

// Label of the draft countdown in timerLabel.
inline constexpr const char* kDraftTimerLabel = "挑单倒计时";

// Opens the market to the companies in the period (active, stages 1 to 3):
// moves them to stage 3, locks their advertising, ranks them (advertising, 0.9
// for a dumping penalty, earlier adAt, list order), draws the contracts,
// starts the draft and plays leading AI turns.
// The caller marks the game changed.
void startMarketPhase(Game& game, const Clock& clock);

// Starts the draft countdown for the current turn (in the seconds of its
// company, held when the teacher holds it: engine/draft_clock.h), keeps it
// when the draft has no turn left, or clears a draft countdown outside the
// draft.
void resetDraftTimer(Game& game, const Clock& clock);

// Ends the current draft turn (and its company's hold): moves to the next company in the order that is
// still in the period (playing AI turns at once) or ends the draft and opens
// the free bidding.
// The caller marks the game changed.
void advanceDraftTurn(Game& game, const Clock& clock);

}  // namespace qintara
