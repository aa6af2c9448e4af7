#include "engine/period.h"

#include <algorithm>
#include <string>

#include "accounting/balance_sheet.h"
#include "accounting/fifo.h"
#include "accounting/money.h"
#include "accounting/unlocks.h"
#include "engine/ai.h"
#include "engine/engine_common.h"
#include "engine/snapshots.h"
#include "rules/market_gen.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

// The log line of a development or certification when its last period is done.
constexpr PerResearch<const char*> kResearchCompleted{{{
    "P2 进阶款研发完成，正式解锁生产资格",
    "P3 旗舰款研发完成，正式解锁生产资格",
    "P4 定制款研发完成，正式解锁生产资格",
    "ISO9000 质量管理体系认证正式获批",
    "ISO14000 环境管理体系认证正式获批",
}}};

// Appends the source layers to a FIFO stock: empty layers are dropped and a
// layer at the unit cost of the current last layer joins it.
void appendMerged(Batches& dest, const Batches& source) {
  for (const auto& layer : source) addLayer(dest, layer.qty, layer.unitCost);
}

void collectReceivables(Company& c, const Game& g) {
  int64_t collected = 0;
  std::vector<ARItem> kept;
  for (const ARItem& item : c.arItems) {
    if (item.periodsRem <= 1) {
      collected += item.amount;
    } else {
      kept.push_back(ARItem{item.amount, item.periodsRem - 1});
    }
  }
  c.arItems = std::move(kept);
  if (collected > 0) {
    addClamped(c.cash, collected);
    addLog(c, g, strf("到期应收账款 %d 万已到账", clampToInt32(collected)));
  }
}

void receiveTransit(Company& c, const Game& g) {
  PerMaterial<int32_t> received;
  for (Material m : kMaterials) received[m] = stockQty(c.transit[m]);
  if (received[Material::kR1] <= 0 && received[Material::kR2] <= 0) return;
  for (Material m : kMaterials) {
    appendMerged(c.raw[m], c.transit[m]);
    c.transit[m].clear();
  }
  addLog(c, g, strf("在途原料到货入库：R1 +%d 份，R2 +%d 份", received[Material::kR1], received[Material::kR2]));
}

void completeWorkInProgress(Company& c, const Game& g) {
  PerProduct<int32_t> finished;
  int64_t total = 0;
  for (Product p : kProducts) total += finished[p] = stockQty(c.wip[p]);
  if (total <= 0) return;
  for (Product p : kProducts) {
    appendMerged(c.goods[p], c.wip[p]);
    c.wip[p].clear();
  }
  addLog(c, g, strf("上期在制品完工入库：P1 +%d，P2 +%d，P3 +%d，P4 +%d", finished[Product::kP1],
                    finished[Product::kP2], finished[Product::kP3], finished[Product::kP4]));
}

void advanceInstallation(Company& c, const Game& g) {
  for (ProdLine& line : c.lines) {
    if (line.installLeft <= 0) continue;
    if (--line.installLeft == 0) addLog(c, g, strf("#%d 生产线安装完成，本期可正式投产", line.id));
  }
}

void advanceResearch(Company& c, const Game& g) {
  for (Research item : kResearch) {
    ResearchProgress& progress = c.research[item];
    if (!progress.paid) continue;
    addClamped(progress.done, 1);
    progress.paid = false;
    if (researchDone(c, g.rules, item)) addLog(c, g, kResearchCompleted[item]);
  }
}

void advanceMarketDevelopment(Company& c, const Game& g) {
  for (auto& [key, paid] : c.marketDevPaid) {
    if (!paid) continue;
    paid = false;
    int32_t& done = c.marketDevDone[key];
    addClamped(done, 1);
    // A key of no market (only in a hand-edited file) opens at once.
    const MarketSpec* market = findMarket(key);
    if (done >= (market ? market->periodsNeeded : 0)) {
      c.markets[key] = true;
      addLog(c, g, strf("%s 开拓完成，已获得准入资格", marketLabel(key)));
    }
  }
}

// A company that reaches the advance still in stages 1 to 3 joined after the
// settlement in a class kept by an earlier version, which let it start at
// once; its period was never closed. What it booked is carried into retained
// earnings, and its result into the year's taxable result, before the ledger
// is cleared, so nothing it did drops out of its books.
void carryUnsettledResult(Company& c, const Game& g) {
  if (!inOpenPeriod(c)) return;
  const int32_t net = currentPeriodNetProfit(c);
  addClamped(c.periodAccum, currentPeriodPreTax(c));
  addClamped(c.retained, net);
  if (net != 0) addLog(c, g, strf("未经结算的上期经营损益 %+d万已结转未分配利润", net));
}

void resetStage(Company& c) {
  c.stage = kStageFinancing;
  clearPeriodFigures(c);
  c.reportRetries = 0;
  c.reportDone = false;
  dropSnapshots(c);
  saveSnapshot(c, kStageFinancing);
}

// The forecast's demand of each product it lists, the base demand of the others.
void presetDemands(Game& g, int64_t n) {
  for (Product p : kProducts) g.demand[p] = clampToInt32(baseDemand(p, n));
  for (const ForecastItem& row : g.forecast)
    if (const auto p = productOf(row.product)) g.demand[*p] = row.demand;
}

}  // namespace

void clearPeriodFigures(CompanyState& c) {
  c.usedCap = 0;
  c.adSpend = 0;
  c.adLocked = false;
  c.adAt = 0;
  c.bids.clear();
  c.bidSubmitted = false;
  c.ledger = PeriodLedger{};
}

void startNextPeriod(Game& g, const Clock& clock) {
  const int32_t perYear = effectivePeriodsPerYear(g.rules);
  const bool firstStart = g.year == 0;
  if (firstStart) {
    g.year = 1;
    g.half = 1;
  } else if (g.half < perYear) {
    g.half += 1;
  } else {
    addClamped(g.year, 1);
    g.half = 1;
  }

  g.marketPhase = MarketPhase::kIdle;
  g.marketLog.clear();
  g.contracts.clear();
  g.draftOrder.clear();
  g.draftIdx = 0;
  g.timerLabel.clear();
  g.timerEndAt = 0;

  int64_t active = 0;
  for (Company& c : g.companies) {
    if (!isActive(c)) {
      // Snapshots belong to the current period: a company left out of it keeps
      // none it could be rolled back into.
      dropSnapshots(c);
      continue;
    }
    carryUnsettledResult(c, g);
    if (!firstStart) {
      collectReceivables(c, g);
      receiveTransit(c, g);
      completeWorkInProgress(c, g);
      advanceInstallation(c, g);
      advanceResearch(c, g);
      advanceMarketDevelopment(c, g);
    }
    resetStage(c);
    ++active;
  }

  const int64_t n = std::max<int64_t>(active, 1);
  g.forecast = generateForecast(g, static_cast<int>(std::min<int64_t>(n, INT32_MAX)), clock);
  presetDemands(g, n);

  runAITurnsBeforeMarket(g, clock);
  addNews(g, clock, strf("%s 正式开启，请各企业进入第 1 阶段筹资预算", periodLabelFor(g.year, g.half, perYear).c_str()));
}

}  // namespace qintara
