// Whole periods run through the engine, the way the teacher's commands drive
// it, with hand-played human turns: the two sides of every balance sheet must
// agree before and after each step.
#include <gtest/gtest.h>

#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "engine/draft.h"
#include "engine/period.h"
#include "engine/settlement.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

// A human team's stages 1 to 3, booked the way the actions book them: a short
// loan, R1 ordered, P1 started from stock, advertising.
void playHumanTurn(Company& c, const Game& g, const Clock& clock) {
  const Rules& r = g.rules;
  if (c.cash < 20) {
    c.loans.push_back(Loan{++c.nextLoanId, "short", 20, r.shortRatePct, g.year, g.half, 0, 0, 2});
    c.cash += 20;
    c.ledger.finCashNet += 20;
  }
  const int32_t buy = 3 * r.rawPrice[Material::kR1];
  c.cash -= buy;
  c.ledger.opCashOut += buy;
  addLayer(c.transit[Material::kR1], 3, r.rawPrice[Material::kR1]);

  const int32_t n = std::min(stockQty(c.raw[Material::kR1]), totalCap(c) - c.usedCap);
  FIFOTake take = consumeFIFO(c.raw[Material::kR1], n);
  if (take.ok && n > 0) {
    c.raw[Material::kR1] = take.remaining;
    for (const auto& layer : take.taken) addLayer(c.wip[Product::kP1], layer.qty, layer.unitCost + 1);
    c.cash -= n;
    c.ledger.opCashOut += n;
    c.usedCap += n;
  }

  c.adSpend = 2;
  c.ledger.adSpend = 2;
  c.cash -= 2;
  c.ledger.opCashOut += 2;
  c.stage = 3;
  c.adLocked = true;
  c.adAt = clock.unixNanos() + c.id;
}

void runPeriods(const char* preset, int periods) {
  EngineFixture f(preset);
  const int32_t h1 = f.add("一号"), h2 = f.add("二号"), idle = f.add("躺平"), a1 = f.add("AI-1", true),
                a2 = f.add("AI-2", true);
  for (int32_t id : {h1, h2, a1, a2}) {
    Company& c = f.co(id);
    addLayer(c.raw[Material::kR1], 4, 2);
    addLayer(c.goods[Product::kP1], 3, 3);
    c.paidInCapital += 4 * 2 + 3 * 3;
  }
  (void)idle;
  expectAllBalanced(f.game, "at registration");

  for (int p = 1; p <= periods; ++p) {
    const std::string at = std::string(preset) + " period " + std::to_string(p);
    startNextPeriod(f.game, f.clock);
    expectAllBalanced(f.game, at + " after the advance");

    for (int32_t id : {h1, h2}) {
      if (f.co(id).stage == 1) playHumanTurn(f.co(id), f.game, f.clock);
    }
    expectAllBalanced(f.game, at + " after the human turns");

    startMarketPhase(f.game, f.clock);
    while (f.game.marketPhase == MarketPhase::kDraft) advanceDraftTurn(f.game, f.clock);
    expectAllBalanced(f.game, at + " after the draft");

    for (int32_t id : {h1, h2}) {
      Company& c = f.co(id);
      c.bids["P1"] = Bid{stockQty(c.goods[Product::kP1]), 6 + id % 2, f.clock.unixNanos() + id};
      c.bidSubmitted = true;
    }
    settleMarketAndEnterReport(f.game, f.clock);
    expectAllBalanced(f.game, at + " after settlement");
    for (const Company& c : f.game.companies) {
      if (!c.bankrupt) {
        EXPECT_GE(c.cash, 0) << at << " " << c.name;
      }
      EXPECT_EQ(c.history.size(), static_cast<size_t>(p)) << at << " " << c.name;
    }
    f.clock.advanceSeconds(600);
  }
  // Something was sold and something was charged along the way.
  EXPECT_GT(f.co(a1).reportPassCnt, 0);
  EXPECT_NE(f.co(h1).retained, 0);
}

TEST(PeriodCycle, SimpleRulesKeepEveryBalanceSheetBalanced) { runPeriods("simple", 4); }

TEST(PeriodCycle, ClassicRulesKeepEveryBalanceSheetBalancedThroughAYearEnd) { runPeriods("classic", 6); }

}  // namespace
}  // namespace qintara
