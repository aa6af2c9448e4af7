// The countdown of a draft turn, fair to each company: the teacher can give a
// company more time for each of its turns (a factor and extra seconds on the
// class's draftTimeoutSec) and can hold the countdown of its turn, which then
// never runs out until the teacher resumes it.
//
// The arrangements are the game's draftTimes, kept with the class until the
// teacher clears them; a hold lasts for one turn (it ends when the held
// company's turn ends, and every hold ends when a market opens). While the
// current turn is held, timerEndAt is 0 and its seconds left wait in the
// picker's heldRem, so that neither the watcher nor the class pause touches
// them.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

inline constexpr int32_t kMaxDraftTimeFactor = 3;
inline constexpr int32_t kMaxDraftExtraSec = 600;

// The company's arrangement, or nullptr when it has none.
const DraftTime* findDraftTime(const Game& game, int32_t companyId);

// Seconds the company has for one draft turn: draftTimeoutSec times its
// factor plus its extra seconds; 0 when the class has no draft countdown.
int64_t draftTurnSeconds(const Game& game, int32_t companyId);

// The id of the company whose draft turn it is, or 0 outside the draft.
int32_t currentPicker(const Game& game);

// Seconds left on the current draft turn while its countdown is held; 0 when
// no draft countdown stands still.
int64_t heldDraftSeconds(const Game& game);

// Starts the countdown of the draft turn that begins now, in seconds of its
// company, standing still when that company is held. The draft countdown
// label is the caller's (resetDraftTimer).
void startDraftTurnClock(Game& game, const Clock& clock);

// The current turn is over: its company's hold ends.
void endDraftTurnHold(Game& game);

// A new draft starts: every hold of the last one ends.
void endDraftHolds(Game& game);

// Sets the company's factor (1 to kMaxDraftTimeFactor) and extra seconds (0 to
// kMaxDraftExtraSec); the caller checks the ranges. When it is the company's
// turn, the time left on it moves by the change (one second left at least).
void setDraftTime(Game& game, int32_t companyId, int32_t factor, int32_t extraSec, const Clock& clock);

// Holds or resumes the countdown of the company's draft turn. When it is the
// company's turn, the seconds left are frozen into heldRem, or start running
// again from now (into timerPausedRem while the class is paused). A company
// whose turn is still to come starts its turn held.
void holdDraftClock(Game& game, int32_t companyId, bool held, const Clock& clock);

}  // namespace qintara
