/*
 * Tests for startNextPeriod, the advance from one period to the next. Each test builds a class
 * with EngineFixture, sets the game's year and half and the company fields by hand, advances once
 * or in a loop, and then checks the calendar, the ageing of stock, receivables, lines, research
 * and markets, the reset of each active company's period state, and the game-wide market and
 * forecast state. Bankrupt and unregistered companies are expected to come through the advance
 * untouched.
 */
#include "engine/period.h"

#include <gtest/gtest.h>

#include "accounting/fifo.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

// From year 0 the advance only opens year 1. The receivable, the transit batch and the paid
// research stay as they were, and nothing is logged. The snapshot at key 3 is gone, leaving only
// the one at key 1.
TEST(PeriodAdvance, FirstStartOpensYearOneWithoutAgeing) {
  EngineFixture f;
  Company& c = f.co(f.add("甲"));
  c.arItems = {{5, 1}};
  c.transit[Material::kR1] = {{2, 2}};
  c.research[Research::kP2].paid = true;
  c.snapshots = c.snapshots.with(3, CompanyRecord{});
  startNextPeriod(f.game, f.clock);

  EXPECT_EQ(f.game.year, 1);
  EXPECT_EQ(f.game.half, 1);
  EXPECT_EQ(c.stage, 1);
  EXPECT_EQ(c.snapshots.size(), 1u);
  EXPECT_TRUE(c.snapshots.contains(1));
  EXPECT_TRUE(c.log.empty());
  EXPECT_EQ(c.arItems.size(), 1u);
  EXPECT_TRUE(c.research[Research::kP2].paid);
  // Under the simple rules the forecast has one entry each for P1 to P3, in that order, and P4 has
  // none.
  ASSERT_EQ(f.game.forecast.size(), 3u);
  EXPECT_EQ(f.game.demand[Product::kP1], f.game.forecast[0].demand);
  EXPECT_EQ(f.game.demand[Product::kP2], f.game.forecast[1].demand);
  EXPECT_EQ(f.game.demand[Product::kP3], f.game.forecast[2].demand);
  EXPECT_EQ(f.game.demand[Product::kP4], 1);  // the preset n/2 + 1 survives under the simple rules
  EXPECT_EQ(f.game.news.back(), "22:13 第1年 正式开启，请各企业进入第 1 阶段筹资预算");
}

// Each case is periods per year, year and half, then the expected year and half. The half steps
// until it reaches periods per year, then wraps to 1 of the next year. A setting of 3 behaves like
// 1 (1/1 goes to 2/1), and so does 0. Year 0 half 0 always opens 1/1.
TEST(PeriodAdvance, CalendarFollowsThePeriodsPerYear) {
  struct Case {
    int32_t perYear, year, half, nextYear, nextHalf;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 2, 1}, {2, 1, 1, 1, 2}, {2, 1, 2, 2, 1}, {4, 1, 3, 1, 4},
      {4, 1, 4, 2, 1}, {3, 1, 1, 2, 1}, {0, 3, 1, 4, 1}, {4, 0, 0, 1, 1},
  };
  for (const Case& tc : cases) {
    EngineFixture f;
    f.game.rules.periodsPerYear = tc.perYear;
    f.game.year = tc.year;
    f.game.half = tc.half;
    startNextPeriod(f.game, f.clock);
    EXPECT_EQ(f.game.year, tc.nextYear) << tc.perYear << " " << tc.year << "/" << tc.half;
    EXPECT_EQ(f.game.half, tc.nextHalf) << tc.perYear << " " << tc.year << "/" << tc.half;
  }
}

// Starts from year 1 Q4 under the classic rules, so the advance rolls into year 2 Q1. Receivables
// with one period or fewer left are collected: 5 + 3 + 4 = 12 reaches cash, and only the 7 stays,
// counted down from 2 to 1.
TEST(PeriodAdvance, AgesReceivablesTransitWorkInProgressLinesAndDevelopment) {
  EngineFixture f("classic");
  f.game.year = 1;
  f.game.half = 4;
  Company& c = f.co(f.add("甲"));
  c.arItems = {{5, 1}, {7, 2}, {3, 0}, {4, -1}};
  c.raw[Material::kR1] = {{4, 3}};
  // Every transit batch arrives. The 3 at cost 3 merges with the 4 held at cost 3 into one layer
  // of 7, the 1 at cost 4 becomes its own layer, and no layer is left for the empty batch.
  c.transit[Material::kR1] = {{3, 3}, {0, 5}, {1, 4}};
  // Work in progress finishes: the 2 P1 at cost 3 merge into the newest goods layer {1,3}, giving
  // {3,3}, while the P3 batch starts a new goods layer.
  c.goods[Product::kP1] = {{1, 5}, {1, 3}};
  c.wip[Product::kP1] = {{2, 3}};
  c.wip[Product::kP3] = {{1, 9}};
  // Lines are checked by index, with lines[0] being the fixture's own line. The last field counts
  // down: 1 reaches 0 and is logged as installed, and 2 drops to 1.
  c.lines.push_back(ProdLine{2, "semi", 30, 6, 6, 0, 1});
  c.lines.push_back(ProdLine{3, "auto", 50, 10, 8, 0, 2});
  // P2, at done 1 and paid, completes: done becomes 2, paid clears, and the unlock is logged.
  // ISO9000 only counts from 0 to 1, with no log line.
  c.research[Research::kP2].done = 1;
  c.research[Research::kP2].paid = true;
  c.research[Research::kISO9000].paid = true;
  // Regional and local, paid with no progress recorded, come out open and logged. Intl, paid with
  // 2 done, moves to 3, stays closed and has its paid flag cleared.
  c.marketDevPaid = {{"regional", true}, {"intl", true}, {"local", true}, {"asia", false}};
  c.marketDevDone = {{"intl", 2}};
  c.adPenalty = true;
  c.creditPenalty = true;
  c.ledger.revenue = 40;
  c.bids["P1"] = Bid{2, 7, 1};
  c.bidSubmitted = true;
  c.reportDone = true;
  c.reportRetries = 2;
  c.stage = 5;
  startNextPeriod(f.game, f.clock);

  EXPECT_EQ(c.cash, f.game.rules.initCash + 12);
  ASSERT_EQ(c.arItems.size(), 1u);
  EXPECT_EQ(c.arItems[0].amount, 7);
  EXPECT_EQ(c.arItems[0].periodsRem, 1);
  EXPECT_EQ(layers(c.raw[Material::kR1]), (Layers{{7, 3}, {1, 4}}));
  EXPECT_TRUE(c.transit[Material::kR1].empty());
  EXPECT_EQ(layers(c.goods[Product::kP1]), (Layers{{1, 5}, {3, 3}}));
  EXPECT_EQ(layers(c.goods[Product::kP3]), (Layers{{1, 9}}));
  EXPECT_TRUE(c.wip[Product::kP1].empty());
  EXPECT_EQ(c.lines[1].installLeft, 0);
  EXPECT_EQ(c.lines[2].installLeft, 1);
  EXPECT_EQ(c.research[Research::kP2].done, 2);
  EXPECT_FALSE(c.research[Research::kP2].paid);
  EXPECT_EQ(c.research[Research::kISO9000].done, 1);
  EXPECT_TRUE(c.markets["regional"]);
  EXPECT_TRUE(c.markets["local"]);
  EXPECT_FALSE(c.markets["intl"]);
  EXPECT_EQ(c.marketDevDone["intl"], 3);
  EXPECT_FALSE(c.marketDevPaid["intl"]);

  const std::vector<std::string> expected = {
      "[第2年 Q1] 到期应收账款 12 万已到账",
      "[第2年 Q1] 在途原料到货入库：R1 +4 份，R2 +0 份",
      "[第2年 Q1] 上期在制品完工入库：P1 +2，P2 +0，P3 +1，P4 +0",
      "[第2年 Q1] #2 生产线安装完成，本期可正式投产",
      "[第2年 Q1] P2 进阶款研发完成，正式解锁生产资格",
      "[第2年 Q1] 本地市场 开拓完成，已获得准入资格",
      "[第2年 Q1] 区域市场 开拓完成，已获得准入资格",
  };
  EXPECT_EQ(c.log, expected);

  // Stage reset; the two penalties wait for the next opening and settlement.
  EXPECT_EQ(c.stage, 1);
  EXPECT_EQ(c.ledger.revenue, 0);
  EXPECT_TRUE(c.bids.empty());
  EXPECT_FALSE(c.bidSubmitted);
  EXPECT_FALSE(c.reportDone);
  EXPECT_EQ(c.reportRetries, 0);
  EXPECT_TRUE(c.adPenalty);
  EXPECT_TRUE(c.creditPenalty);
  // The classic rules add a fourth forecast entry, and P4 demand is taken from it.
  ASSERT_EQ(f.game.forecast.size(), 4u);
  EXPECT_EQ(f.game.demand[Product::kP4], f.game.forecast[3].demand);
}

// A zero-quantity batch in transit stays where it is and logs nothing. The bankrupt company keeps
// its stage, ledger and receivable, and the unregistered one stays at stage 0. The market phase,
// market log, contracts, draft order and index, timer label and end time are all cleared, but a
// pause and its remaining time carry over.
TEST(PeriodAdvance, EmptyTransitStaysAndInactiveCompaniesAreLeftAlone) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  const int32_t a = f.add("甲"), b = f.add("乙"), c = f.add("丙");
  Company& idle = f.co(a);
  idle.transit[Material::kR1] = {{0, 2}};
  Company& broke = f.co(b);
  broke.bankrupt = true;
  broke.stage = 5;
  broke.ledger.revenue = 30;
  broke.arItems = {{5, 1}};
  Company& notYet = f.co(c);
  notYet.registered = false;
  notYet.stage = 0;
  f.game.marketPhase = MarketPhase::kClosed;
  f.game.marketLog = {"x"};
  f.game.contracts.resize(3);
  f.game.draftOrder = {1, 2};
  f.game.draftIdx = 2;
  f.game.timerLabel = "课堂倒计时";
  f.game.timerEndAt = 99;
  f.game.paused = true;
  f.game.timerPausedRem = 12;

  startNextPeriod(f.game, f.clock);

  EXPECT_EQ(layers(idle.transit[Material::kR1]), (Layers{{0, 2}}));
  EXPECT_TRUE(idle.log.empty());
  EXPECT_EQ(broke.stage, 5);
  EXPECT_EQ(broke.ledger.revenue, 30);
  EXPECT_EQ(broke.arItems.size(), 1u);
  EXPECT_EQ(notYet.stage, 0);
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kIdle);
  EXPECT_TRUE(f.game.marketLog.empty());
  EXPECT_TRUE(f.game.contracts.empty());
  EXPECT_TRUE(f.game.draftOrder.empty());
  EXPECT_EQ(f.game.draftIdx, 0);
  EXPECT_EQ(f.game.timerLabel, "");
  EXPECT_EQ(f.game.timerEndAt, 0);
  EXPECT_TRUE(f.game.paused);
  EXPECT_EQ(f.game.timerPausedRem, 12);
  // One active company: the forecast is drawn for one.
  EXPECT_GE(f.game.demand[Product::kP1], 3);
  EXPECT_LE(f.game.demand[Product::kP1], 4);
}

// Research is paid before every advance, and only the newest log line is searched. The completion
// line must appear on the advance that follows the last of P2's research periods, and on none
// before it.
TEST(PeriodAdvance, DevelopmentCompletesOnTheAdvanceAfterTheLastPayment) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  Company& c = f.co(f.add("甲"));
  const std::string done = "P2 进阶款研发完成，正式解锁生产资格";
  for (int period = 1; period <= f.game.rules.researchTerms[Research::kP2].periods; ++period) {
    c.research[Research::kP2].paid = true;
    startNextPeriod(f.game, f.clock);
    const bool logged = !c.log.empty() && c.log.back().find(done) != std::string::npos;
    EXPECT_EQ(logged, period == f.game.rules.researchTerms[Research::kP2].periods) << period;
  }
}

// The advance itself plays the AI turn: the company ends at stage 3 with advertising locked, and
// still gets the snapshot at key 1.
TEST(PeriodAdvance, AICompaniesPlayTheirPreMarketTurn) {
  EngineFixture f;
  Company& ai = f.co(f.add("AI-1", true));
  startNextPeriod(f.game, f.clock);
  EXPECT_EQ(ai.stage, 3);
  EXPECT_TRUE(ai.adLocked);
  EXPECT_TRUE(ai.snapshots.contains(1));
}

}  // namespace
}  // namespace qintara
