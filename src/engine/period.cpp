#include "engine/period.h"

#include <algorithm>
#include <string>

#include "accounting/balance_sheet.h"
#include "accounting/fifo.h"
#include "accounting/money.h"
#include "engine/ai.h"
#include "engine/engine_common.h"
#include "engine/snapshots.h"
#include "rules/market_gen.h"
#include "types/journal.h"
#include "types/stages.h"
#include "types/text.h"

namespace qintara {
namespace {

// A development or certification: paid this period -> one more period done.
struct Development {
  int32_t Company::*done;
  bool Company::*paid;
  int32_t Rules::*periodsNeeded;
  const char* completedText;
};

constexpr Development kDevelopments[] = {
    {&Company::p2DevDone, &Company::p2DevPaid, &Rules::p2DevPeriods, "P2 进阶款研发完成，正式解锁生产资格"},
    {&Company::p3DevDone, &Company::p3DevPaid, &Rules::p3DevPeriods, "P3 旗舰款研发完成，正式解锁生产资格"},
    {&Company::p4DevDone, &Company::p4DevPaid, &Rules::p4DevPeriods, "P4 定制款研发完成，正式解锁生产资格"},
    {&Company::iso9000Done, &Company::iso9000Paid, &Rules::iso9000Periods, "ISO9000 质量管理体系认证正式获批"},
    {&Company::iso14000Done, &Company::iso14000Paid, &Rules::iso14000Periods, "ISO14000 环境管理体系认证正式获批"},
};

struct MarketDevelopment {
  int32_t periodsNeeded;
  const char* name;
};

MarketDevelopment marketDevelopment(const std::string& key) {
  if (key == "regional") return {1, "区域市场"};
  if (key == "domestic") return {2, "国内市场"};
  if (key == "asia") return {3, "亚洲市场"};
  if (key == "intl") return {4, "国际市场"};
  if (key == "local") return {0, "本地市场"};
  return {0, "通用市场"};
}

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
  const int32_t r1 = stockQty(c.r1Transit);
  const int32_t r2 = stockQty(c.r2Transit);
  if (r1 <= 0 && r2 <= 0) return;
  appendMerged(c.r1Batches, c.r1Transit);
  appendMerged(c.r2Batches, c.r2Transit);
  c.r1Transit.clear();
  c.r2Transit.clear();
  addLog(c, g, strf("在途原料到货入库：R1 +%d 份，R2 +%d 份", r1, r2));
}

void completeWorkInProgress(Company& c, const Game& g) {
  Batches* wip[] = {&c.wipP1, &c.wipP2, &c.wipP3, &c.wipP4};
  Batches* goods[] = {&c.p1Batches, &c.p2Batches, &c.p3Batches, &c.p4Batches};
  int32_t sums[4];
  int64_t total = 0;
  for (int i = 0; i < 4; ++i) {
    sums[i] = stockQty(*wip[i]);
    total += sums[i];
  }
  if (total <= 0) return;
  for (int i = 0; i < 4; ++i) {
    appendMerged(*goods[i], *wip[i]);
    wip[i]->clear();
  }
  addLog(c, g, strf("上期在制品完工入库：P1 +%d，P2 +%d，P3 +%d，P4 +%d", sums[0], sums[1], sums[2], sums[3]));
}

void advanceInstallation(Company& c, const Game& g) {
  for (ProdLine& line : c.lines) {
    if (line.installLeft <= 0) continue;
    if (--line.installLeft == 0) addLog(c, g, strf("#%d 生产线安装完成，本期可正式投产", line.id));
  }
}

void advanceDevelopment(Company& c, const Game& g) {
  for (const Development& d : kDevelopments) {
    if (!(c.*d.paid)) continue;
    addClamped(c.*d.done, 1);
    c.*d.paid = false;
    if (c.*d.done >= g.rules.*d.periodsNeeded) addLog(c, g, d.completedText);
  }
}

void advanceMarketDevelopment(Company& c, const Game& g) {
  for (auto& [key, paid] : c.marketDevPaid) {
    if (!paid) continue;
    paid = false;
    int32_t& done = c.marketDevDone[key];
    addClamped(done, 1);
    const MarketDevelopment market = marketDevelopment(key);
    if (done >= market.periodsNeeded) {
      c.markets[key] = true;
      addLog(c, g, strf("%s 开拓完成，已获得准入资格", market.name));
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

void resetStage(Company& c) REQUIRES(stateLock) {
  c.stage = kStageFinancing;
  c.usedCap = 0;
  c.adSpend = 0;
  c.adLocked = false;
  c.adAt = 0;
  c.bids.clear();
  c.bidSubmitted = false;
  c.ledger = PeriodLedger{};
  c.reportRetries = 0;
  c.reportDone = false;
  c.snapshots.clear();
  saveSnapshot(c, kStageFinancing);
}

void presetDemands(Game& g, int64_t n) {
  g.demandP1 = clampToInt32(3 * n);
  g.demandP2 = clampToInt32(2 * n);
  g.demandP3 = clampToInt32(n);
  g.demandP4 = clampToInt32(n / 2 + 1);
  for (const ForecastItem& row : g.forecast) {
    if (row.product == "P1") g.demandP1 = row.demand;
    if (row.product == "P2") g.demandP2 = row.demand;
    if (row.product == "P3") g.demandP3 = row.demand;
    if (row.product == "P4") g.demandP4 = row.demand;
  }
}

}  // namespace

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

  g.marketPhase = "idle";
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
      c.snapshots.clear();
      continue;
    }
    carryUnsettledResult(c, g);
    if (!firstStart) {
      collectReceivables(c, g);
      receiveTransit(c, g);
      completeWorkInProgress(c, g);
      advanceInstallation(c, g);
      advanceDevelopment(c, g);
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
