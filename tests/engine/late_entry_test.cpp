// Companies that are not in a period from its advance to its settlement: one
// rescued from bankruptcy in a later period, one that comes back across a
// missed year end, and a class that is settled twice. The books of every
// company must balance after each step, and no period may be closed twice.
#include <gtest/gtest.h>

#include "accounting/non_operating.h"
#include "engine/draft.h"
#include "engine/engine_common.h"
#include "engine/period.h"
#include "engine/settlement.h"
#include "engine_fixture.h"
#include "game/journal.h"

namespace qintara {
namespace {

// What the teacher's rescue does: lift equity to 30 with owners' money and
// leave the company at stage 5 until the next period.
void rescue(Company& c) {
  const int32_t injection = 30 - equity(c);
  c.cash += injection;
  c.paidInCapital += injection;
  c.bankrupt = false;
  c.stage = 5;
}

// Advertising locked in stage 1, booked as the action books it.
void advertise(Company& c, int32_t amount, int64_t at) {
  c.cash -= amount;
  c.adSpend = amount;
  c.ledger.adSpend = amount;
  c.ledger.opCashOut += amount;
  c.adLocked = true;
  c.adAt = at;
}

void openAndSettle(EngineFixture& f) {
  startMarketPhase(f.game, f.clock);
  settleMarketAndEnterReport(f.game, f.clock);
}

// A company goes bankrupt in the first period and is rescued in the first
// year-end period it sat out (simple: year 2; classic: year 1 Q4, after a
// quarter of loss accumulated under year 1). It takes no part in that period's
// market or settlement and comes back at the next advance with a clean period.
TEST(LateEntry, ARescuedCompanySitsOutThePeriodAndComesBackWithACleanPeriod) {
  for (const char* preset : {"simple", "classic"}) {
    SCOPED_TRACE(preset);
    EngineFixture f(preset);
    const int32_t fallen = f.add("甲"), steady = f.add("乙");
    Company& c = f.co(fallen);
    startNextPeriod(f.game, f.clock);
    advertise(c, 14, 5);
    ensureCashForMandatoryOutflow(c, f.game, 300);
    applyNonOp(c, f.game, -300, "罚没");
    openAndSettle(f);
    ASSERT_TRUE(c.bankrupt);
    const int32_t lossOfPeriodOne = c.ledger.netProfit;
    EXPECT_EQ(c.periodAccum, std::string(preset) == "classic" ? lossOfPeriodOne : 0);
    expectAllBalanced(f.game, "bankrupt");

    // Advance to the next year-end period; the bankrupt company is skipped.
    do {
      startNextPeriod(f.game, f.clock);
      if (f.game.half != effectivePeriodsPerYear(f.game.rules)) openAndSettle(f);
    } while (f.game.half != effectivePeriodsPerYear(f.game.rules));
    EXPECT_EQ(c.ledger.adSpend, 14);
    EXPECT_TRUE(c.snapshots.empty()) << "no way back into a period it was not in";

    rescue(c);
    expectAllBalanced(f.game, "rescued");
    const size_t rows = c.history.size();
    const int32_t retained = c.retained;
    openAndSettle(f);
    EXPECT_EQ(f.game.draftOrder, (std::vector<int32_t>{steady}));
    EXPECT_EQ(c.history.size(), rows);
    EXPECT_EQ(c.retained, retained);
    EXPECT_EQ(c.stage, 5);
    EXPECT_EQ(c.periodAccum, 0);
    if (std::string(preset) == "classic") {
      // The quarter's loss stays year 1's, to be carried forward as such.
      ASSERT_EQ(c.lossCarries.size(), 1u);
      EXPECT_EQ(c.lossCarries[0].year, 1);
      EXPECT_EQ(c.lossCarries[0].amount, -lossOfPeriodOne);
    }
    expectAllBalanced(f.game, "settled without the rescued company");

    startNextPeriod(f.game, f.clock);
    EXPECT_EQ(c.stage, 1);
    EXPECT_EQ(c.adSpend, 0);
    EXPECT_FALSE(c.adLocked);
    EXPECT_EQ(c.adAt, 0);
    EXPECT_TRUE(c.bids.empty());
    EXPECT_FALSE(c.bidSubmitted);
    EXPECT_FALSE(c.reportDone);
    EXPECT_EQ(c.ledger.adSpend, 0);
    EXPECT_EQ(c.ledger.nonOpExpense, 0);
    expectAllBalanced(f.game, "back in the class");

    advertise(c, 2, 7);
    openAndSettle(f);
    EXPECT_EQ(c.history.size(), rows + 1);
    EXPECT_EQ(c.retained, retained + c.ledger.netProfit);
    EXPECT_EQ(c.ledger.adSpend, 2);
    expectAllBalanced(f.game, "first period back");
  }
}

// A quarter's profit of a company outside the year-end settlement is taxed
// under its own year and the tax is booked on its last closed period.
TEST(LateEntry, AProfitOfSettledQuartersIsTaxedAtTheYearEndTheCompanySitsOut) {
  EngineFixture f("classic");
  f.game.year = 1;
  f.game.half = 3;
  Company& c = f.co(f.add("甲"));
  c.stage = 5;
  c.bankrupt = true;
  c.periodAccum = 50;  // the quarters' results stand in retained earnings already
  c.ledger.netProfit = 25;
  c.history.push_back(PeriodHistory{"第1年 Q2", 1, 2, c.cash, 0, 0, 0, 30, 25});
  ASSERT_TRUE(balanced(c));

  f.game.marketPhase = MarketPhase::kBidding;
  settleMarketAndEnterReport(f.game, f.clock);
  EXPECT_EQ(c.periodAccum, 50) << "not a year end";

  f.game.half = 4;
  f.game.marketPhase = MarketPhase::kBidding;
  const int32_t cash = c.cash, retained = c.retained;
  settleMarketAndEnterReport(f.game, f.clock);
  EXPECT_EQ(c.periodAccum, 0);
  EXPECT_TRUE(c.lossCarries.empty());
  EXPECT_EQ(c.ledger.tax, 10);
  EXPECT_EQ(c.ledger.netProfit, 15);
  EXPECT_EQ(c.cash, cash - 10);
  EXPECT_EQ(c.retained, retained - 10);
  EXPECT_EQ(c.history.back().cash, c.cash);
  EXPECT_EQ(c.history.back().netProfit, 15);
  EXPECT_EQ(c.history.back().equity, equity(c));
  EXPECT_EQ(c.log.back(), "[第1年 Q4] 年末所得税汇算：本年度已结算各期利润补缴所得税 10万");
  EXPECT_TRUE(balanced(c));
}

// The market and the settlement take only the companies whose period is open,
// whatever their caller: run again after the settlement they find none, rank
// nobody and close nothing a second time.
TEST(LateEntry, ASecondSettlementInAPeriodClosesNothingAgain) {
  EngineFixture f;
  const int32_t a = f.add("甲");
  f.add("AI", true);
  startNextPeriod(f.game, f.clock);
  advertise(f.co(a), 3, 5);
  openAndSettle(f);
  std::vector<Company> once = f.game.companies;

  openAndSettle(f);
  EXPECT_TRUE(f.game.draftOrder.empty());
  for (size_t i = 0; i < once.size(); ++i) {
    const Company& c = f.game.companies[i];
    EXPECT_EQ(c.history.size(), once[i].history.size()) << c.name;
    EXPECT_EQ(c.retained, once[i].retained) << c.name;
    EXPECT_EQ(c.cash, once[i].cash) << c.name;
    EXPECT_EQ(c.loans.size(), once[i].loans.size()) << c.name;
  }
  expectAllBalanced(f.game, "settled twice");
}

// A class kept by an earlier version may hold a company that started after
// the settlement and booked things in stages 1 to 3; the advance carries what
// it booked into its owners' accounts instead of dropping it with the ledger.
TEST(LateEntry, TheAdvanceKeepsWhatAnUnsettledCompanyBooked) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  f.game.marketPhase = MarketPhase::kClosed;
  Company& c = f.co(f.add("甲"));
  c.stage = 2;
  c.cash -= 8;
  c.ledger.rdAndIso = 4;
  c.ledger.adSpend = 4;
  ASSERT_TRUE(balanced(c));

  startNextPeriod(f.game, f.clock);
  EXPECT_EQ(c.retained, -8);
  EXPECT_EQ(c.periodAccum, -8);
  EXPECT_EQ(c.ledger.rdAndIso, 0);
  EXPECT_EQ(c.log.back(), "[第2年] 未经结算的上期经营损益 -8万已结转未分配利润");
  EXPECT_TRUE(balanced(c));
}

}  // namespace
}  // namespace qintara
