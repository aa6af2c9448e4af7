// Worked examples: a company played through the engine with figures worked out
// by hand from the game's rules (prices, rates, lives, fees of the presets).
// The student actions are stood in for by direct edits of the record, booked
// the way the actions book them, so the numbers stay small and traceable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/fifo.h"
#include "engine/draft.h"
#include "engine/period.h"
#include "engine/settlement.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

// One figure of the books: what the engine holds against the hand calculation.
struct Figure {
  const char* name;
  int64_t engine;
  int64_t byHand;
};

void expectFigures(const std::vector<Figure>& figures, const std::string& when) {
  for (const Figure& f : figures) EXPECT_EQ(f.engine, f.byHand) << when << ": " << f.name;
}

// A bank loan taken in stage 1.
void borrow(Company& c, const Game& g, const char* kind, int32_t amount, int32_t ratePct, int32_t periods) {
  c.loans.push_back(Loan{++c.nextLoanId, kind, amount, ratePct, g.year, g.half, 0, 0, periods});
  c.cash += amount;
  c.ledger.finCashNet += amount;
}

// Stage 2: n pieces of P1 started from R1 in stock; each costs its R1 plus 1
// of processing paid in cash.
void produceP1(Company& c, int32_t n) {
  FIFOTake take = consumeFIFO(c.raw[Material::kR1], n);
  ASSERT_TRUE(take.ok);
  c.raw[Material::kR1] = take.remaining;
  for (const auto& layer : take.taken) addLayer(c.wip[Product::kP1], layer.qty, layer.unitCost + 1);
  c.cash -= n;
  c.ledger.opCashOut += n;
  c.usedCap += n;
}

// Stage 2: R1 ordered and paid, arriving at the next period start.
void orderR1(Company& c, const Rules& r, int32_t n) {
  addLayer(c.transit[Material::kR1], n, r.rawPrice[Material::kR1]);
  c.cash -= n * r.rawPrice[Material::kR1];
  c.ledger.opCashOut += n * r.rawPrice[Material::kR1];
}

// Stage 3: the advertising budget.
void advertise(Company& c, int32_t n) {
  c.cash -= n;
  c.adSpend = n;
  c.ledger.adSpend = n;
  c.ledger.opCashOut += n;
}

// A P1 contract taken in the draft: goods delivered first in, first out; paid
// now or booked as a receivable.
void takeP1Contract(Company& c, int32_t qty, int32_t price, int32_t arPeriods) {
  FIFOTake take = consumeFIFO(c.goods[Product::kP1], qty);
  ASSERT_TRUE(take.ok);
  c.goods[Product::kP1] = take.remaining;
  c.ledger.revenue += qty * price;
  c.ledger.cogs += take.totalCost;
  if (arPeriods < 1) {
    c.cash += qty * price;
    c.ledger.opCashIn += qty * price;
  } else {
    c.arItems.push_back(ARItem{qty * price, arPeriods});
  }
}

// Opens the market and lets every draft turn pass, ending in the free bidding.
void runDraft(EngineFixture& f) {
  startMarketPhase(f.game, f.clock);
  while (f.game.marketPhase == MarketPhase::kDraft) advanceDraftTurn(f.game, f.clock);
  ASSERT_EQ(f.game.marketPhase, MarketPhase::kBidding);
}

TEST(WorkedPeriod, OneYearUnderTheSimpleRules) {
  EngineFixture f("simple");
  Company& c = f.co(f.add("甲"));
  // Owners bring 2 R1 at 2 and 4 P1 at 3 on top of the opening cash and line.
  addLayer(c.raw[Material::kR1], 2, 2);
  addLayer(c.goods[Product::kP1], 4, 3);
  c.paidInCapital += 2 * 2 + 4 * 3;

  startNextPeriod(f.game, f.clock);
  ASSERT_EQ(c.stage, 1);
  borrow(c, f.game, "short", 20, f.game.rules.shortRatePct, 2);
  orderR1(c, f.game.rules, 3);
  produceP1(c, 2);
  advertise(c, 2);
  runDraft(f);
  takeP1Contract(c, 2, 6, 1);
  c.bids["P1"] = Bid{5, 8, f.clock.unixNanos()};
  f.game.demand[Product::kP1] = 2;
  settleMarketAndEnterReport(f.game, f.clock);

  ASSERT_EQ(c.history.size(), 1u);
  const PeriodHistory& h = c.history[0];
  expectFigures(
      {
          {"paid-in capital", c.paidInCapital, 131},    // 100 cash + 15 line + 4 R1 + 12 P1 brought in
          {"revenue", c.ledger.revenue, 28},            // contract 2 x 6 = 12, bid 2 x 8 = 16 (5 offered, 2 held)
          {"cogs", c.ledger.cogs, 12},                  // 4 P1 sold, all from the opening layer at 3
          {"advertising", c.ledger.adSpend, 2},         // the budget set in stage 3
          {"maintenance", c.ledger.fixedAndMaint, 3},   // manual line 1 + fixed cost 2
          {"storage", c.ledger.storage, 2},             // 0 P1 left + 2 P1 in progress, fee 1 each; R1 free
          {"interest", c.ledger.interest, 1},           // 20 short x 3% = 0.6 -> rounds to 1
          {"depreciation", c.ledger.depreciation, 2},   // every period is a year end: (15 - 3) / 5 = 2.4 -> 2
          {"tax", c.ledger.tax, 1},                     // pre-tax 28-12-2-3-2-1-2 = 6; 20% = 1.2 -> 1
          {"net profit", c.ledger.netProfit, 5},        // 6 - 1
          {"retained", c.retained, 5},                  // 0 + 5
          {"cash", c.cash, 119},                        // 100 +20 loan -6 R1 -2 processing -2 ad +16 bid -7 charges (3+2+1+1)
          {"operating cash in", c.ledger.opCashIn, 16}, // only the bid was paid in cash; the contract is on credit
          {"operating cash out", c.ledger.opCashOut, 17},  // 6 + 2 + 2 in stages 2-3, then charges 7
          {"financing cash", c.ledger.finCashNet, 20},  // the loan; nothing due yet
          {"receivables", totalAR(c), 12},              // the contract, one period's credit
          {"line depreciated", c.lines[0].accumDeprec, 2},
          {"loan periods left", c.loans.at(0).periodsRem, 1},  // 2 - 1, not yet due
          {"P1 in stock", stockQty(c.goods[Product::kP1]), 0},    // 4 - 2 - 2
          {"history cash", h.cash, 119},
          {"history assets", h.totalAssets, 156},       // 119 cash + 12 AR + 6 R1 in transit + 6 P1 in progress + 13 line
          {"history liabilities", h.totalLiab, 20},     // the short loan
          {"history equity", h.equity, 136},            // 156 - 20 = 131 paid in + 5 retained
          {"history revenue", h.revenue, 28},
          {"history net profit", h.netProfit, 5},
          {"stage", c.stage, 4},                        // reporting
      },
      "after settlement");
  EXPECT_EQ(h.label, "第1年");
  EXPECT_EQ(c.log.back(), "[第1年] 期末扣费：管理维护 3万 + 仓储 2万 + 利息 1万 + 所得税 1万");
  EXPECT_EQ(f.game.marketLog.back(), "[竞价-P1] 甲 报价 8万×2件 → 成交 2件（收16万）");
  EXPECT_TRUE(c.lossCarries.empty());
  EXPECT_FALSE(c.adPenalty);  // 8 is above the unit cost of 3
  EXPECT_TRUE(balanced(c));

  // The next period start collects, receives and completes what the year left.
  startNextPeriod(f.game, f.clock);
  expectFigures(
      {
          {"year", f.game.year, 2},
          {"cash", c.cash, 131},                   // 119 + the receivable of 12
          {"receivables", totalAR(c), 0},
          {"R1 in stock", stockQty(c.raw[Material::kR1]), 3},  // the 3 ordered arrive
          {"P1 in stock", stockQty(c.goods[Product::kP1]), 2},  // the 2 in progress are finished
          {"P1 unit cost", avgUnitCost(c.goods[Product::kP1], 0), 3},  // R1 2 + processing 1
          {"ledger cleared", c.ledger.revenue, 0},
          {"retained kept", c.retained, 5},
          {"loan kept", totalLiabilities(c), 20},
      },
      "after the next period start");
  const std::vector<std::string> tail(c.log.end() - 3, c.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"[第2年] 到期应收账款 12 万已到账",
                                            "[第2年] 在途原料到货入库：R1 +3 份，R2 +0 份",
                                            "[第2年] 上期在制品完工入库：P1 +2，P2 +0，P3 +0，P4 +0"}));
  EXPECT_TRUE(balanced(c));
}

TEST(WorkedPeriod, OneYearOfQuartersUnderTheClassicRules) {
  EngineFixture f("classic");
  Company& c = f.co(f.add("乙"));
  // Owners bring 4 R1 at 2 and 6 P1 at 3.
  addLayer(c.raw[Material::kR1], 4, 2);
  addLayer(c.goods[Product::kP1], 6, 3);
  c.paidInCapital += 4 * 2 + 6 * 3;
  const Rules& r = f.game.rules;

  // Q1: a long loan of 50 at 3% for 12 quarters and a short loan of 20 at 2%
  // for 2 quarters; nothing sold.
  startNextPeriod(f.game, f.clock);
  borrow(c, f.game, "long", 50, r.longRatePct, 12);
  borrow(c, f.game, "short", 20, r.shortRatePct, 2);
  runDraft(f);
  settleMarketAndEnterReport(f.game, f.clock);
  expectFigures(
      {
          {"paid-in capital", c.paidInCapital, 161},   // 120 cash + 15 line + 8 R1 + 18 P1
          {"maintenance", c.ledger.fixedAndMaint, 3},  // manual line 1 + fixed cost 2
          {"rent", c.ledger.factoryRent, 4},           // no own factory under the classic rules
          {"storage", c.ledger.storage, 6},            // 6 P1 unsold x 1
          {"interest", c.ledger.interest, 2},          // long 50 x 3% = 1.5 -> 2; short 20 x 2% = 0.4 -> 0
          {"depreciation", c.ledger.depreciation, 0},  // only at the year end (Q4)
          {"tax", c.ledger.tax, 0},                    // only at the year end
          {"net profit", c.ledger.netProfit, -15},     // -(3 + 4 + 6 + 2)
          {"carried to year end", c.periodAccum, -15},
          {"retained", c.retained, -15},
          {"cash", c.cash, 175},                       // 120 + 70 loans - 15 charges
          {"history assets", c.history.back().totalAssets, 216},  // 175 + 8 R1 + 18 P1 + 15 line
          {"history liabilities", c.history.back().totalLiab, 70},
          {"history equity", c.history.back().equity, 146},        // 161 - 15
      },
      "Q1");
  EXPECT_EQ(c.history.back().label, "第1年 Q1");
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 期末扣费：管理维护 3万 + 仓储 6万 + 利息 2万 + 厂房租金 4万");
  EXPECT_TRUE(balanced(c));

  // Q2: 4 P1 sold in the free bidding at 7; 4 P1 started from the 4 R1.
  startNextPeriod(f.game, f.clock);
  produceP1(c, 4);
  runDraft(f);
  c.bids["P1"] = Bid{4, 7, f.clock.unixNanos()};
  f.game.demand[Product::kP1] = 4;
  settleMarketAndEnterReport(f.game, f.clock);
  expectFigures(
      {
          {"revenue", c.ledger.revenue, 28},        // 4 x 7
          {"cogs", c.ledger.cogs, 12},              // 4 x 3
          {"storage", c.ledger.storage, 6},         // 2 P1 left + 4 P1 in progress
          {"interest", c.ledger.interest, 2},       // as in Q1: the short loan pays its last 0
          {"net profit", c.ledger.netProfit, 1},    // 28 - 12 - 3 - 4 - 6 - 2
          {"carried to year end", c.periodAccum, -14},  // -15 + 1
          {"financing cash", c.ledger.finCashNet, -20},  // the short loan repaid
          {"loans left", static_cast<int64_t>(c.loans.size()), 1},
          {"cash", c.cash, 164},                    // 175 - 4 processing + 28 - 15 charges - 20 principal
          {"history assets", c.history.back().totalAssets, 197},  // 164 + 6 P1 + 12 in progress + 15 line
          {"history liabilities", c.history.back().totalLiab, 50},
          {"history equity", c.history.back().equity, 147},        // 161 - 14
      },
      "Q2");
  EXPECT_EQ(c.log.back(), "[第1年 Q2] 期末扣费：管理维护 3万 + 仓储 6万 + 利息 2万 + 厂房租金 4万（到期还本 20万）");
  EXPECT_TRUE(balanced(c));

  // Q3: the 4 finished P1 join the 2 left at the same cost; all 6 go on a
  // contract at 10 with one quarter's credit; advertising 3.
  startNextPeriod(f.game, f.clock);
  ASSERT_EQ(c.goods[Product::kP1].size(), 1u);  // 2 at 3 and 4 at 3 are one layer
  advertise(c, 3);
  runDraft(f);
  takeP1Contract(c, 6, 10, 1);
  settleMarketAndEnterReport(f.game, f.clock);
  expectFigures(
      {
          {"revenue", c.ledger.revenue, 60},        // 6 x 10, on credit
          {"cogs", c.ledger.cogs, 18},              // 6 x 3
          {"storage", c.ledger.storage, 0},         // nothing left
          {"net profit", c.ledger.netProfit, 30},   // 60 - 18 - 3 ad - 3 - 4 - 2
          {"carried to year end", c.periodAccum, 16},  // -14 + 30
          {"cash", c.cash, 152},                    // 164 - 3 ad - 9 charges
          {"history assets", c.history.back().totalAssets, 227},  // 152 + 60 AR + 15 line
          {"history equity", c.history.back().equity, 177},        // 161 + 16
      },
      "Q3");
  EXPECT_TRUE(balanced(c));

  // Q4, the year end: the receivable arrives; nothing is sold; the line
  // depreciates and the year's profit is taxed.
  startNextPeriod(f.game, f.clock);
  EXPECT_EQ(c.cash, 212);  // 152 + 60
  runDraft(f);
  settleMarketAndEnterReport(f.game, f.clock);
  expectFigures(
      {
          {"depreciation", c.ledger.depreciation, 2},  // (15 - 3) / 5 = 2.4 -> 2
          {"tax", c.ledger.tax, 1},                    // year pre-tax -15 + 1 + 30 + (-3-4-2-2) = 5; 20% = 1
          {"net profit", c.ledger.netProfit, -12},     // -11 - 1
          {"carried to year end", c.periodAccum, 0},   // cleared by the year end
          {"retained", c.retained, 4},                 // -15 + 1 + 30 - 12
          {"cash", c.cash, 202},                       // 212 - (3 + 4 + 2 + 1); depreciation is no cash
          {"line depreciated", c.lines[0].accumDeprec, 2},
          {"long loan quarters left", c.loans.at(0).periodsRem, 8},  // 12 - 4
          {"history assets", c.history.back().totalAssets, 215},     // 202 + 13 line
          {"history liabilities", c.history.back().totalLiab, 50},
          {"history equity", c.history.back().equity, 165},           // 161 + 4
          {"history rows", static_cast<int64_t>(c.history.size()), 4},
      },
      "Q4");
  EXPECT_EQ(c.history.back().label, "第1年 Q4");
  EXPECT_TRUE(c.lossCarries.empty());  // the year made a profit
  EXPECT_EQ(c.log.back(), "[第1年 Q4] 期末扣费：管理维护 3万 + 仓储 0万 + 利息 2万 + 厂房租金 4万 + 所得税 1万");
  EXPECT_TRUE(balanced(c));
}

}  // namespace
}  // namespace qintara
