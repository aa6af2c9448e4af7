/*
 * Keeps each company's draft-turn arrangement in the game's draftTimes and applies it to the
 * running countdown. findEntry and findDraftTime look entries up, entryFor creates one on demand,
 * and every mutator ends with prune so entries that change nothing do not pile up. A turn's
 * seconds wait in one of three places: timerEndAt while running, timerPausedRem while the class is
 * paused, or the picker's heldRem while held. setDraftTime and holdDraftClock move them between
 * these places.
 */
#include "engine/draft_clock.h"

#include <algorithm>

#include "accounting/money.h"
#include "engine/draft.h"
#include "engine/engine_common.h"

namespace qintara {
namespace {

DraftTime* findEntry(Game& g, int32_t companyId) {
  for (DraftTime& t : g.draftTimes)
    if (t.companyId == companyId) return &t;
  return nullptr;
}

// push_back may reallocate draftTimes, so a pointer or reference taken from an earlier lookup is
// invalid once this creates an entry.
DraftTime& entryFor(Game& g, int32_t companyId) {
  if (DraftTime* t = findEntry(g, companyId)) return *t;
  g.draftTimes.push_back(DraftTime{companyId});
  return g.draftTimes.back();
}

// Drops the arrangements that change nothing, and those of companies that
// have left the class.
void prune(Game& g) {
  // An entry with factor 1, no extra seconds and no hold is dropped, as is one whose company
  // findCompany no longer finds; a held entry stays even at default time.
  std::erase_if(g.draftTimes, [&g](const DraftTime& t) {
    return (t.factor <= 1 && t.extraSec <= 0 && !t.held) || !g.findCompany(t.companyId);
  });
}

// The draft countdown belongs to the company's turn now.
bool countsForTurnOf(const Game& g, int32_t companyId) {
  // Requiring the draft label means a countdown of another kind is never treated as the turn's
  // seconds.
  return companyId != 0 && currentPicker(g) == companyId && g.timerLabel == kDraftTimerLabel;
}

}  // namespace

const DraftTime* findDraftTime(const Game& game, int32_t companyId) {
  for (const DraftTime& t : game.draftTimes)
    if (t.companyId == companyId) return &t;
  return nullptr;
}

int64_t draftTurnSeconds(const Game& game, int32_t companyId) {
  if (game.rules.draftTimeoutSec <= 0) return 0;
  const DraftTime* t = findDraftTime(game, companyId);
  // Stored values are clamped again here, so any entry gives at most three times the timeout plus
  // 600 seconds; e.g. timeout 60, factor 2, extra 30 gives 150.
  const int64_t factor = t ? std::clamp(t->factor, 1, kMaxDraftTimeFactor) : 1;
  const int64_t extra = t ? std::clamp(t->extraSec, 0, kMaxDraftExtraSec) : 0;
  return int64_t{game.rules.draftTimeoutSec} * factor + extra;
}

int32_t currentPicker(const Game& game) {
  // draftTurnOpen guards the index, so a draftIdx past the order's end reads as no picker (0)
  // rather than an out-of-range read.
  if (game.marketPhase != MarketPhase::kDraft || !draftTurnOpen(game)) return 0;
  return game.draftOrder[static_cast<size_t>(game.draftIdx)];
}

int64_t heldDraftSeconds(const Game& game) {
  const int32_t picker = currentPicker(game);
  if (!countsForTurnOf(game, picker)) return 0;
  const DraftTime* t = findDraftTime(game, picker);
  return t && t->held ? t->heldRem : 0;
}

void startDraftTurnClock(Game& g, const Clock& clock) {
  const int32_t picker = currentPicker(g);
  const int64_t seconds = draftTurnSeconds(g, picker);
  // A held picker gets its fresh turn seconds in heldRem and timerEndAt 0, so its countdown stands
  // still from the start of its turn.
  if (DraftTime* t = findEntry(g, picker); t && t->held) {
    t->heldRem = seconds;
    g.timerEndAt = 0;
    return;
  }
  g.timerEndAt = clock.unixSeconds() + seconds;
}

void endDraftTurnHold(Game& g) {
  // currentPicker must still name the ending turn's company, so this has to run before draftIdx
  // moves on.
  if (DraftTime* t = findEntry(g, currentPicker(g))) {
    t->held = false;
    t->heldRem = 0;
  }
  prune(g);
}

void endDraftHolds(Game& g) {
  for (DraftTime& t : g.draftTimes) {
    t.held = false;
    t.heldRem = 0;
  }
  prune(g);
}

void setDraftTime(Game& g, int32_t companyId, int32_t factor, int32_t extraSec, const Clock& clock) {
  // The change is measured in clamped seconds, so raising a factor past kMaxDraftTimeFactor moves
  // nothing; e.g. timeout 60, factor 1 to 2 gives a change of +60.
  const int64_t before = draftTurnSeconds(g, companyId);
  DraftTime& t = entryFor(g, companyId);
  t.factor = factor;
  t.extraSec = extraSec;
  const int64_t change = draftTurnSeconds(g, companyId) - before;
  if (change != 0 && countsForTurnOf(g, companyId)) {
    // The running turn gains (or loses) the same time, wherever its seconds wait.
    if (t.held) {
      // Each branch floors at one second so a cut never ends the turn on the spot; saturatingAdd
      // keeps the sum from overflowing.
      t.heldRem = std::max<int64_t>(1, saturatingAdd(t.heldRem, change));
    } else if (g.timerEndAt > 0) {
      const int64_t now = clock.unixSeconds();
      g.timerEndAt = std::max(now + 1, saturatingAdd(g.timerEndAt, change));
    } else if (g.paused && g.timerPausedRem > 0) {
      g.timerPausedRem = std::max<int64_t>(1, saturatingAdd(g.timerPausedRem, change));
    }
  }
  prune(g);
}

void holdDraftClock(Game& g, int32_t companyId, bool held, const Clock& clock) {
  const bool current = countsForTurnOf(g, companyId);
  DraftTime& t = entryFor(g, companyId);
  if (t.held != held) {
    t.held = held;
    const int64_t now = clock.unixSeconds();
    if (held) {
      // A company that is not picking stores 0 here; startDraftTurnClock fills heldRem when its
      // turn begins.
      t.heldRem = 0;
      if (current && g.timerEndAt > 0) {
        // A countdown that ran out but was not acted on yet keeps one second.
        t.heldRem = std::max<int64_t>(1, g.timerEndAt - now);
        g.timerEndAt = 0;
      } else if (current && g.paused && g.timerPausedRem > 0) {
        t.heldRem = g.timerPausedRem;
        g.timerPausedRem = 0;
      }
    } else {
      // Resuming restarts the countdown from now with the frozen seconds, or parks them in
      // timerPausedRem while paused; a company not picking only loses its hold.
      const int64_t left = t.heldRem;
      t.heldRem = 0;
      if (current && left > 0) {
        if (g.paused) g.timerPausedRem = left;
        else g.timerEndAt = saturatingAdd(now, left);
      }
    }
  }
  prune(g);
}

}  // namespace qintara
