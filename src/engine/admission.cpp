/*
 * Chooses the stage a joining company starts from, using the class year and the market phase, and
 * writes the log and news lines for a company that must wait.
 */
#include "engine/admission.h"

#include "engine/snapshots.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kLogStartsNextPeriod = "本期市场已开盘，本公司将从下一期开始参与经营，请等待老师开启下一期";
constexpr const char* kNewsStartsNextPeriod = "「%s」于本期市场开盘后成立，将从下一期开始参与经营";

}  // namespace

FirstPeriod admitToPeriodCycle(const Game& game, Company& company) {
  // Year 0 or less means the class has not started, and the stage is left as it is.
  if (game.year <= 0) return FirstPeriod::kFirstOfClass;
  if (game.marketPhase == MarketPhase::kIdle) {
    company.stage = kStageFinancing;
    saveSnapshot(company, kStageFinancing);
    return FirstPeriod::kThisPeriod;
  }
  company.stage = kStageDone;
  dropSnapshots(company);
  return FirstPeriod::kNextPeriod;
}

void announceStartNextPeriod(Game& game, Company& company, const Clock& clock) {
  addLog(company, game, kLogStartsNextPeriod);
  addNews(game, clock, strf(kNewsStartsNextPeriod, company.name.c_str()));
}

}  // namespace qintara
