/*
 * Drives the AI companies through the engine: the pre-market turn that borrows, starts production,
 * buys R1 and advertises, with its cash and ledger effects; the contract draft, where an AI takes
 * the first contract it can deliver or passes; and how a run of AI turns hands the countdown to
 * the next human. Every scenario starts from books that balance and checks they still balance
 * afterwards.
 */
#include "engine/ai.h"

#include <gtest/gtest.h>

#include "accounting/fifo.h"
#include "engine/draft.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

// One pre-market scenario: starting cash, an optional existing short loan, the class short-loan
// limit and R1 stock at cost 2, then what the AI turn should leave behind.
struct PreMarketCase {
  const char* what;
  int32_t cash;
  int32_t shortLoans;  // principal of one existing short loan, 0 for none
  int32_t limit;
  int32_t r1Stock;
  // expected
  size_t loans;
  int32_t wipP1;
  int32_t bought;
  int32_t adSpend;
  int32_t cashAfter;
};

TEST(AICompanies, PreMarketTurnBorrowsProducesBuysAndAdvertises) {
  // Traced for the first row: 25 cash plus a 20 loan is 45, four R1 at 2 cost 8 and advertising 3,
  // leaving 34; in the third row, processing 4 P1 at 1 each, 8 for R1 and 2 for advertising take
  // 40 down to 26.
  const std::vector<PreMarketCase> cases = {
      {"low cash borrows 20 then buys 4 and advertises 3", 25, 0, 60, 0, 1, 0, 4, 3, 34},
      {"no room under the short-loan limit", 25, 50, 60, 0, 0, 0, 4, 1, 16},
      {"6 R1 on one manual line start 4 P1", 40, 0, 60, 6, 0, 4, 4, 2, 26},
      {"2 R1 start 2 P1", 40, 0, 60, 2, 0, 2, 4, 3, 27},
      {"cash 9 buys 3 R1 and cannot advertise", 9, 0, 0, 0, 0, 0, 3, 0, 3},
  };
  for (const PreMarketCase& tc : cases) {
    EngineFixture f;
    f.game.year = 1;
    f.game.half = 1;
    Company& c = f.co(f.add("AI-1", true));
    c.stage = 1;
    c.cash = tc.cash;
    c.paidInCapital = tc.cash + 15;  // cash and the one manual line
    f.game.rules.shortLoanLimit = tc.limit;
    if (tc.shortLoans > 0) {
      // The existing loan's principal is matched by a receivable, so the books balance before the
      // turn runs.
      c.loans.push_back(Loan{1, "short", tc.shortLoans, 3, 1, 1, 0, 0, 1});
      c.nextLoanId = 1;
      c.arItems.push_back({tc.shortLoans, 2});  // what the loan was lent for
    }
    if (tc.r1Stock > 0) {
      c.raw[Material::kR1].push_back({tc.r1Stock, 2});
      // Stock at 2 per unit is matched by extra paid-in capital for the same reason.
      c.paidInCapital += tc.r1Stock * 2;
    }
    // A failure here points at the test setup, not the engine.
    ASSERT_TRUE(balanced(c)) << tc.what;
    const int32_t opsBefore = c.ops;

    runAITurnsBeforeMarket(f.game, f.clock);

    // Loans already held are counted on top of any the turn takes out.
    EXPECT_EQ(c.loans.size(), tc.loans + (tc.shortLoans > 0 ? 1 : 0)) << tc.what;
    EXPECT_EQ(stockQty(c.wip[Product::kP1]), tc.wipP1) << tc.what;
    EXPECT_EQ(stockQty(c.transit[Material::kR1]), tc.bought) << tc.what;
    EXPECT_EQ(c.adSpend, tc.adSpend) << tc.what;
    EXPECT_EQ(c.ledger.adSpend, tc.adSpend) << tc.what;
    EXPECT_EQ(c.cash, tc.cashAfter) << tc.what;
    EXPECT_EQ(c.stage, 3) << tc.what;
    EXPECT_TRUE(c.adLocked) << tc.what;
    // The lock time is the fixture clock's current nanoseconds, which decides ties among equal
    // spenders in the draft order.
    EXPECT_EQ(c.adAt, f.clock.unixNanos()) << tc.what;
    EXPECT_EQ(c.ops, opsBefore + 3) << tc.what;
    EXPECT_TRUE(balanced(c)) << tc.what;
  }
}

TEST(AICompanies, LoanProductionAndPurchaseDetails) {
  EngineFixture f("classic");
  f.game.year = 2;
  f.game.half = 3;
  Company& c = f.co(f.add("AI-1", true));
  c.cash = 10;
  c.raw[Material::kR1] = {{1, 2}, {2, 3}};
  c.paidInCapital = c.cash + 15 + 8;
  c.nextLoanId = 4;
  runAITurnsBeforeMarket(f.game, f.clock);

  ASSERT_EQ(c.loans.size(), 1u);
  const Loan& loan = c.loans[0];
  // The new loan id is nextLoanId plus one.
  EXPECT_EQ(loan.id, 5);
  EXPECT_EQ(loan.kind, "short");
  EXPECT_EQ(loan.principal, 20);
  EXPECT_EQ(loan.ratePct, f.game.rules.shortRatePct);
  EXPECT_EQ(loan.startYear, 2);
  EXPECT_EQ(loan.startHalf, 3);
  EXPECT_EQ(loan.periodsRem, 4);
  EXPECT_EQ(c.ledger.finCashNet, 20);
  // Each P1 costs its own R1 plus 1 of processing, first in first out.
  EXPECT_EQ(layers(c.wip[Product::kP1]), (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 4}}));
  EXPECT_TRUE(c.raw[Material::kR1].empty());
  // One unit of capacity per P1 started, three in all.
  EXPECT_EQ(c.usedCap, 3);
  EXPECT_EQ(layers(c.transit[Material::kR1]), (std::vector<std::pair<int32_t, int32_t>>{{4, 2}}));
  // 30 cash, -3 processing, -8 purchase, -1 advertising.
  EXPECT_EQ(c.cash, 18);
  EXPECT_EQ(c.ledger.opCashOut, 3 + 8 + 1);
  EXPECT_TRUE(balanced(c));
}

TEST(AICompanies, DraftTakesTheFirstDeliverableP1ContractOrPasses) {
  EngineFixture f;
  Company& ai = f.co(f.add("AI-1", true));
  ai.stage = 3;
  ai.goods[Product::kP1] = {{3, 3}};
  ai.paidInCapital += 9;
  // #1 needs 4 P1 against 3 in stock and #2 is P2, so #3 is the first deliverable even though #4
  // pays 8.
  f.game.contracts = {
      {1, "P1", "", 4, 8, 0, "", 0, ""},
      {2, "P2", "", 2, 15, 0, "", 0, ""},
      {3, "P1", "", 2, 7, 1, "", 0, ""},
      {4, "P1", "", 1, 8, 0, "", 0, ""},
  };
  f.game.marketPhase = MarketPhase::kDraft;
  f.game.draftOrder = {ai.id};
  runAIDraftIfCurrent(f.game, f.clock);

  EXPECT_EQ(f.game.contracts[0].takenBy, 0);
  EXPECT_EQ(f.game.contracts[2].takenBy, ai.id);
  EXPECT_EQ(f.game.contracts[2].takenStr, "AI-1");
  EXPECT_EQ(ai.ledger.revenue, 14);
  // 2 units at 7 give revenue 14; the stock layer's cost of 3 each gives 6.
  EXPECT_EQ(ai.ledger.cogs, 6);
  ASSERT_EQ(ai.arItems.size(), 1u);
  EXPECT_EQ(ai.arItems[0].amount, 14);
  // The receivable's term matches the 1 in contract #3's sixth field.
  EXPECT_EQ(ai.arItems[0].periodsRem, 1);
  EXPECT_EQ(f.game.marketLog[0], "[AI挑单] AI-1 抢下 #3合同（P1 2件 @7万）");
  // The draft ended on the AI path: bidding, its own log line, no news, offers in.
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kBidding);
  EXPECT_EQ(f.game.marketLog.back(), "【轮流挑单】结束，进入第二轮【尾货自由竞价】。");
  EXPECT_TRUE(f.game.news.empty());
  ASSERT_EQ(ai.bids.count("P1"), 1u);
  // The unit left after delivering 2 of 3 is offered in the bidding at 7, the price of the
  // contract just taken.
  EXPECT_EQ(ai.bids["P1"].qty, 1);
  EXPECT_EQ(ai.bids["P1"].price, 7);
  EXPECT_TRUE(ai.bidSubmitted);
  EXPECT_TRUE(balanced(ai));
}

TEST(AICompanies, ClassicMarketsAndCertificatesLimitThePick) {
  EngineFixture f("classic");
  Company& ai = f.co(f.add("AI-1", true));
  ai.goods[Product::kP1] = {{5, 3}};
  f.game.contracts = {
      {1, "P1", "regional", 2, 8, 0, "", 0, ""},
      {2, "P2", "local", 2, 15, 0, "ISO9000", 0, ""},
      {3, "P1", "local", 2, 8, 0, "", 0, ""},
  };
  f.game.marketPhase = MarketPhase::kDraft;
  f.game.draftOrder = {ai.id};
  runAIDraftIfCurrent(f.game, f.clock);
  EXPECT_EQ(f.game.contracts[0].takenBy, 0);
  EXPECT_EQ(f.game.contracts[2].takenBy, ai.id);
  // Regional #1 and certificate-bound P2 #2 are passed over; #3 pays 2 at 8, and with 0 in its
  // sixth field the 16 arrives as cash.
  EXPECT_EQ(ai.cash, f.game.rules.initCash + 16);
}

TEST(AICompanies, ConsecutiveAITurnsPlayAtOnceAndAHumanInheritsTheCountdown) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  const int32_t ai1 = f.add("AI-1", true), ai2 = f.add("AI-2", true), human = f.add("人类");
  f.co(ai1).adSpend = 3;
  f.co(ai2).adSpend = 2;
  startMarketPhase(f.game, f.clock);
  EXPECT_EQ(f.game.draftOrder, (std::vector<int32_t>{ai1, ai2, human}));
  // Both AI turns were played inside startMarketPhase, leaving the pointer on the human at index
  // 2.
  EXPECT_EQ(f.game.draftIdx, 2);
  // The opening line plus one pass line for each AI, since neither holds P1.
  EXPECT_EQ(f.game.marketLog.size(), 3u);
  EXPECT_EQ(f.game.marketLog[1], "[AI挑单] AI-1 放弃本轮挑单");
  // The human gets a full 60 s from now, not what is left after the AI turns.
  EXPECT_EQ(f.game.timerEndAt, f.clock.unixSeconds() + 60);

  // The human passes; the draft ends through the ordinary turn change.
  advanceDraftTurn(f.game, f.clock);
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kBidding);
  EXPECT_FALSE(f.co(ai1).bidSubmitted);  // no P1 stock, no offer
}

}  // namespace
}  // namespace qintara
