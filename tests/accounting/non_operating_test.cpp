/*
 * Checks applyNonOp, which books a one-off gain or loss, and ensureCashForMandatoryOutflow, which
 * draws an emergency loan to cover a shortfall. Booking depends on the stage. In stages 4 and 5
 * the profit and retained earnings also move, and the last history row is refreshed when there is
 * one. In stages 1 to 3 only the ledger items and cash move. In stage 0 the amount goes straight
 * to retained earnings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "accounting/balance_sheet.h"
#include "accounting/non_operating.h"
#include "rules/presets.h"

namespace qintara {
namespace {

// Year 2, half 1 and a 10% emergency rate are the values that the loan and log assertions expect.
Game gameInYear2() {
  Game g;
  g.rules = simpleRules();
  g.year = 2;
  g.half = 1;
  g.rules.emergencyRatePct = 10;
  return g;
}

TEST(NonOperating, ApplyNonOpBooksByStage) {
  struct Case {
    int stage;
    int32_t amount;
    const char* message;
    // Expected changes.
    int32_t cash, nonOpIncome, nonOpExpense, opCashIn, opCashOut, netProfit, retained;
    bool historyRefreshed;
    size_t logLines;
  };
  // Gains go to nonOpIncome and opCashIn; losses go to nonOpExpense and opCashOut as positive
  // amounts. An empty message books without a log line, and a zero amount changes nothing at all.
  const Case cases[] = {
      {5, 2, "奖励", 2, 2, 0, 2, 0, 2, 2, true, 1},
      {2, 2, "奖励", 2, 2, 0, 2, 0, 0, 0, false, 1},
      {4, -3, "罚款", -3, 0, 3, 0, 3, -3, -3, true, 1},
      {0, 4, "", 4, 4, 0, 4, 0, 0, 4, false, 0},
      {3, -1, "", -1, 0, 1, 0, 1, 0, 0, false, 0},
      {5, 0, "不应记录", 0, 0, 0, 0, 0, 0, 0, false, 0},
  };
  for (const auto& k : cases) {
    Game game = gameInYear2();
    Company c;
    c.stage = k.stage;
    c.cash = 10;
    c.retained = 1;
    c.ledger.netProfit = 5;
    // Starts with one zeroed history row, so a refresh shows up as its cash and profit leaving
    // zero.
    c.history.push_back(PeriodHistory{});
    Company before = c;
    applyNonOp(c, game, k.amount, k.message);
    std::string tag = "stage " + std::to_string(k.stage) + " amount " + std::to_string(k.amount);
    EXPECT_EQ(c.cash - before.cash, k.cash) << tag;
    EXPECT_EQ(c.ledger.nonOpIncome, k.nonOpIncome) << tag;
    EXPECT_EQ(c.ledger.nonOpExpense, k.nonOpExpense) << tag;
    EXPECT_EQ(c.ledger.opCashIn, k.opCashIn) << tag;
    EXPECT_EQ(c.ledger.opCashOut, k.opCashOut) << tag;
    EXPECT_EQ(c.ledger.netProfit - before.ledger.netProfit, k.netProfit) << tag;
    EXPECT_EQ(c.retained - before.retained, k.retained) << tag;
    const PeriodHistory& row = c.history.back();
    if (k.historyRefreshed) {
      EXPECT_EQ(row.cash, c.cash) << tag;
      EXPECT_EQ(row.totalAssets, totalAssets(c)) << tag;
      EXPECT_EQ(row.totalLiab, totalLiabilities(c)) << tag;
      EXPECT_EQ(row.equity, equity(c)) << tag;
      EXPECT_EQ(row.netProfit, c.ledger.netProfit) << tag;
    } else {
      EXPECT_EQ(row.cash, 0) << tag;
      EXPECT_EQ(row.netProfit, 0) << tag;
    }
    ASSERT_EQ(c.log.size(), k.logLines) << tag;
    if (k.logLines) {
      // A log line is the game's year tag followed by the message.
      EXPECT_EQ(c.log[0], std::string("[第2年] ") + k.message);
    }
  }
}

TEST(NonOperating, ApplyNonOpAtStageFiveWithoutHistoryStillBooks) {
  Game game = gameInYear2();
  Company c;
  c.stage = 5;
  // Without a history row, stage 5 still books and adds no row.
  applyNonOp(c, game, 6, "");
  EXPECT_EQ(c.cash, 6);
  EXPECT_EQ(c.retained, 6);
  EXPECT_TRUE(c.history.empty());
}

TEST(NonOperating, ApplyNonOpClampsAtTheIntEdges) {
  Game game = gameInYear2();
  Company c;
  c.stage = 5;
  c.cash = INT32_MIN + 1;
  c.ledger.nonOpExpense = INT32_MAX - 1;
  // Booking INT32_MIN clamps cash and retained earnings at the low edge and the expense and
  // cash-out totals at the high edge.
  applyNonOp(c, game, INT32_MIN, "");
  EXPECT_EQ(c.cash, INT32_MIN);
  EXPECT_EQ(c.ledger.nonOpExpense, INT32_MAX);
  EXPECT_EQ(c.ledger.opCashOut, INT32_MAX);  // -INT32_MIN does not fit: clamped
  EXPECT_EQ(c.retained, INT32_MIN);
}

TEST(NonOperating, EmergencyLoanCoversExactlyTheShortfall) {
  struct Case {
    int32_t cash, need;
    bool lends;
    int32_t principal, cashAfter;
  };
  // The loan is the need minus cash, so cash −1 needing 2 borrows 3. No loan is drawn when cash
  // already covers the need, or when the need is zero or negative.
  const Case cases[] = {
      {1, 3, true, 2, 3},
      {3, 3, false, 0, 3},
      {-1, 2, true, 3, 2},
      {5, 0, false, 0, 5},
      {0, -4, false, 0, 0},
      // The shortfall does not fit a record: the loan is capped and cash stays short.
      {INT32_MIN, INT32_MAX, true, INT32_MAX, -1},
  };
  for (const auto& k : cases) {
    Game game = gameInYear2();
    Company c;
    c.cash = k.cash;
    // nextLoanId of 4 and one existing loan show that the new loan takes id 5 and is appended.
    c.nextLoanId = 4;
    c.loans.push_back(Loan{});
    ensureCashForMandatoryOutflow(c, game, k.need);
    std::string tag = std::to_string(k.cash) + " needs " + std::to_string(k.need);
    EXPECT_EQ(c.cash, k.cashAfter) << tag;
    if (!k.lends) {
      EXPECT_EQ(c.loans.size(), 1u) << tag;
      EXPECT_EQ(c.nextLoanId, 4) << tag;
      EXPECT_TRUE(c.log.empty()) << tag;
      continue;
    }
    ASSERT_EQ(c.loans.size(), 2u) << tag;
    const Loan& l = c.loans.back();
    EXPECT_EQ(l.id, 5);
    EXPECT_EQ(c.nextLoanId, 5);
    EXPECT_EQ(l.kind, "emergency");
    EXPECT_EQ(l.principal, k.principal) << tag;
    EXPECT_EQ(l.ratePct, 10);
    EXPECT_EQ(l.startYear, 2);
    EXPECT_EQ(l.startHalf, 1);
    // An emergency loan has no due date and runs for one period.
    EXPECT_EQ(l.dueYear, 0);
    EXPECT_EQ(l.dueHalf, 0);
    EXPECT_EQ(l.periodsRem, 1);
    // The principal also counts as net financing cash.
    EXPECT_EQ(c.ledger.finCashNet, k.principal) << tag;
    EXPECT_EQ(loanEmergencyTotal(c), k.principal) << tag;
    ASSERT_EQ(c.log.size(), 1u);
  }
}

TEST(NonOperating, EmergencyLoanLogLineHasOnePercentSign) {
  Game game = gameInYear2();
  Company c;
  c.cash = 3;
  // Cash of 3 against a need of 10 borrows 7. The rate appears once, with a single percent sign.
  ensureCashForMandatoryOutflow(c, game, 10);
  ASSERT_EQ(c.log.size(), 1u);
  EXPECT_EQ(c.log[0], "[第2年] 资金链紧张，自动触发高息紧急贷款 7 万（利率 10%/期）");
}

}  // namespace
}  // namespace qintara
