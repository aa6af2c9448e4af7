/*
 * Checks the countdown once under the state lock, and returns unless a game exists, is not paused
 * and its timer has run out. An expired draft-turn timer skips the current company via
 * advanceDraftTurn; any other expired timer is simply cleared.
 */
#include "engine/timer_watcher.h"

#include <mutex>

#include "engine/draft.h"
#include "engine/engine_common.h"
#include "types/text.h"

namespace qintara {

void timerWatcherTick(ServerContext& ctx) {
  std::lock_guard<std::mutex> guard(ctx.state.lock);
  Game* g = ctx.state.game.get();
  if (!g || g->paused || g->timerEndAt <= 0 || ctx.clock->unixSeconds() < g->timerEndAt) return;

  if (g->marketPhase == MarketPhase::kDraft && g->timerLabel == kDraftTimerLabel && draftTurnOpen(*g)) {
    // The company is looked up by its draft-order id; a missing one is logged under a placeholder
    // name.
    const Company* current = g->findCompany(g->draftOrder[static_cast<size_t>(g->draftIdx)]);
    const std::string name = current ? current->name : "未知企业";
    g->marketLog.push_back(strf("[超时跳过] %s 挑单超时，系统自动跳过", name.c_str()));
    advanceDraftTurn(*g, *ctx.clock);
  } else {
    g->timerLabel.clear();
    g->timerEndAt = 0;
  }
  markChanged(ctx.state);
}

}  // namespace qintara
