/*
 * Handles an expired countdown: a draft countdown skips the current company's turn, and any other
 * countdown is cleared.
 */
#include "engine/countdown.h"

#include "engine/draft.h"
#include "engine/engine_common.h"
#include "base/text.h"

namespace qintara {

bool expireCountdown(Game& game, const Clock& clock) {
  if (game.paused || game.timerEndAt <= 0 || clock.unixSeconds() < game.timerEndAt) return false;

  // Only the draft countdown with a turn still open advances the draft; other labels, or a
  // finished order, just clear the timer.
  if (game.marketPhase == MarketPhase::kDraft && game.timerLabel == kDraftTimerLabel && draftTurnOpen(game)) {
    const Company* current = game.findCompany(game.draftOrder[static_cast<size_t>(game.draftIdx)]);
    const std::string name = current ? current->name : "未知企业";
    game.marketLog.push_back(strf("[超时跳过] %s 挑单超时，系统自动跳过", name.c_str()));
    advanceDraftTurn(game, clock);
  } else {
    game.timerLabel.clear();
    game.timerEndAt = 0;
  }
  return true;
}

}  // namespace qintara
