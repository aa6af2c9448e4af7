#include "engine/draft.h"

#include <algorithm>

#include "engine/ai.h"
#include "engine/draft_clock.h"
#include "engine/engine_common.h"
#include "engine/snapshots.h"
#include "rules/market_gen.h"
#include "game/journal.h"
#include "game/stages.h"

namespace qintara {
namespace {

constexpr const char* kMarketOpenLog = "市场开盘：第一轮【轮流挑单】开始，按广告营销费排名顺位挑选定向合同。";
constexpr const char* kMarketOpenNews = "市场开盘：进入【轮流挑单】环节";
constexpr const char* kDraftEndLog = "【轮流挑单】结束，进入第二轮【尾货自由竞价】，请对剩余成品库存提交报价。";
constexpr const char* kDraftEndNews = "进入【自由竞价】环节，请提交尾货报价";

// One company in the advertising ranking. The effective advertising is held in
// tenths of 万 (10 x spend, or 9 x spend under the dumping penalty) so that a
// penalised spend compares exactly equal to the same plain amount, which a
// product with the double 0.9 does not always do (70 x 0.9 != 63).
struct RankItem {
  int32_t id = 0;
  int64_t effAdTenths = 0;
  int64_t adAt = 0;
};

}  // namespace

void startMarketPhase(Game& g, const Clock& clock) {
  endDraftHolds(g);
  std::vector<RankItem> ranking;
  for (Company& c : g.companies) {
    if (!inOpenPeriod(c)) continue;
    if (c.stage < kStageMarketing) {
      c.stage = kStageMarketing;
      saveSnapshot(c, kStageMarketing);
    }
    c.adLocked = true;
    int64_t tenths = int64_t{c.adSpend} * 10;
    if (c.adPenalty) {
      c.adPenalty = false;
      tenths = int64_t{c.adSpend} * 9;
    }
    ranking.push_back(RankItem{c.id, tenths, c.adAt});
  }
  std::stable_sort(ranking.begin(), ranking.end(), [](const RankItem& a, const RankItem& b) {
    if (a.effAdTenths != b.effAdTenths) return a.effAdTenths > b.effAdTenths;
    return a.adAt < b.adAt;
  });

  g.draftOrder.clear();
  for (const auto& item : ranking) g.draftOrder.push_back(item.id);
  g.draftIdx = 0;
  g.contracts = generateContracts(g, static_cast<int>(g.draftOrder.size()), clock);
  g.marketPhase = MarketPhase::kDraft;
  g.marketLog = {kMarketOpenLog};
  addNews(g, clock, kMarketOpenNews);
  resetDraftTimer(g, clock);
  runAIDraftIfCurrent(g, clock);
}

void resetDraftTimer(Game& g, const Clock& clock) {
  if (g.marketPhase == MarketPhase::kDraft) {
    if (g.rules.draftTimeoutSec > 0 && draftTurnOpen(g)) {
      g.timerLabel = kDraftTimerLabel;
      startDraftTurnClock(g, clock);
    }
    return;
  }
  if (g.timerLabel == kDraftTimerLabel) {
    g.timerLabel.clear();
    g.timerEndAt = 0;
  }
}

void advanceDraftTurn(Game& g, const Clock& clock) {
  endDraftTurnHold(g);
  // In 64 bits: a stored index may sit anywhere in the int32 range.
  int64_t idx = std::max<int64_t>(int64_t{g.draftIdx} + 1, 0);
  const int64_t size = static_cast<int64_t>(g.draftOrder.size());
  for (; idx < size; ++idx) {
    const Company* next = g.findCompany(g.draftOrder[static_cast<size_t>(idx)]);
    if (next && inOpenPeriod(*next)) {
      g.draftIdx = static_cast<int32_t>(idx);
      resetDraftTimer(g, clock);
      runAIDraftIfCurrent(g, clock);
      return;
    }
  }
  g.draftIdx = static_cast<int32_t>(std::min<int64_t>(idx, INT32_MAX));
  g.marketPhase = MarketPhase::kBidding;
  g.timerLabel.clear();
  g.timerEndAt = 0;
  g.marketLog.push_back(kDraftEndLog);
  addNews(g, clock, kDraftEndNews);
  runAIBids(g, clock);
}

}  // namespace qintara
