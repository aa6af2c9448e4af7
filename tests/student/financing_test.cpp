// Stage 1 financing actions.
#include <gtest/gtest.h>

#include <climits>

#include "student_world.h"

namespace qintara::testing {
namespace {

// Only id, kind and principal are set; the other loan fields keep their defaults.
Loan loanOf(int id, const char* kind, int principal) {
  Loan l;
  l.id = id;
  l.kind = kind;
  l.principal = principal;
  return l;
}

// Against a short limit of 100 only the short loan of 60 counts, leaving 40. The emergency loan of
// 50 is not counted. With nextLoanId 2 the new loan takes id 3.
TEST(Borrowing, AmountRangeLimitsAndTheEmergencyLoanOutsideThem) {
  StudentWorld w;
  w.game.rules.shortLoanLimit = 100;
  w.addCompany("甲");
  Company& c = w.company(0);
  c.loans = {loanOf(1, "short", 60), loanOf(2, "emergency", 50)};
  c.nextLoanId = 2;
  for (int bad : {0, 1001, -5})
    EXPECT_EQ(w.act("甲-CEO", {{"action", "borrow_short"}, {"n", bad}}).outcome.msg,
              "请输入 1～1000 万之间的贷款金额");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "borrow_short"}, {"n", 41}}).outcome.msg,
            "短期贷款额度不足！当前上限 100万，最多还可贷 40万");
  const int cashBefore = c.cash;
  auto ok = w.act("甲-CEO", {{"action", "borrow_short"}, {"n", 40}});
  ASSERT_TRUE(ok.outcome.ok);
  EXPECT_EQ(ok.outcome.msg, "短期贷款 +40万成功");
  EXPECT_EQ(c.cash, cashBefore + 40);
  EXPECT_EQ(c.ledger.finCashNet, 40);
  ASSERT_EQ(c.loans.size(), 3u);
  const Loan& l = c.loans.back();
  EXPECT_EQ(l.id, 3);
  EXPECT_EQ(l.kind, "short");
  EXPECT_EQ(l.principal, 40);
  EXPECT_EQ(l.ratePct, w.game.rules.shortRatePct);
  EXPECT_EQ(l.startYear, 1);
  EXPECT_EQ(l.startHalf, 1);
  EXPECT_EQ(l.periodsRem, 1);
  EXPECT_EQ(c.log.back(), "[第1年] 申请短期贷款 40万（利率 3%/期，剩余 1 期到期），现金增至 140万");
  EXPECT_EQ(c.audit.back().action, "borrow_short");
  EXPECT_EQ(c.audit.back().detail, "短期贷款 40万");

  // The upper edge of the amount.
  w.game.rules.longLoanLimit = 5000;
  // 1000 is the top of the accepted range; the long limit is raised so that only the range is
  // tested.
  EXPECT_TRUE(w.act("甲-CEO", {{"action", "borrow_long"}, {"n", 1000}}).outcome.ok);
}

TEST(Borrowing, CreditPenaltyHalvesTheLimitAndTheMessageMayGoNegative) {
  StudentWorld w;
  w.game.rules.longLoanLimit = 101;
  w.addCompany("甲");
  Company& c = w.company(0);
  c.creditPenalty = true;
  c.loans = {loanOf(1, "long", 70)};
  auto r = w.act("甲-CEO", {{"action", "borrow_long"}, {"n", 1}});
  // The penalty halves 101 to 50; less 70 outstanding, the room left is reported as -20.
  EXPECT_EQ(r.outcome.msg, "长期贷款额度不足！当前上限 50万，最多还可贷 -20万");
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(c.loans.size(), 1u);
}

TEST(Borrowing, TermsFollowThePeriodsPerYear) {
  struct Case {
    int periodsPerYear;
    const char* action;
    int term;
    int periodsRem;
  } cases[] = {
      {2, "borrow_long", 3, 6}, {2, "borrow_long", 1, 4}, {2, "borrow_long", 6, 4}, {2, "borrow_short", 0, 2},
      {1, "borrow_short", 0, 1}, {3, "borrow_short", 0, 1}, {4, "borrow_long", 5, 20}, {3, "borrow_long", 2, 2},
  };
  for (const Case& k : cases) {
    StudentWorld w;
    w.game.rules.periodsPerYear = k.periodsPerYear;
    w.addCompany("甲");
    auto r = w.act("甲-CEO", {{"action", k.action}, {"n", 10}, {"term", k.term}});
    ASSERT_TRUE(r.outcome.ok) << r.outcome.msg;
    EXPECT_EQ(w.company(0).loans.back().periodsRem, k.periodsRem)
        << k.periodsPerYear << " " << k.action << " " << k.term;
  }
}

TEST(Borrowing, CashAtTheTopOfTheRangeIsRefusedNotWrapped) {
  StudentWorld w;
  w.addCompany("甲");
  Company& c = w.company(0);
  // Adding 6 would pass INT32_MAX, so the loan is refused and nothing changes. Adding 5 lands
  // exactly on INT32_MAX and is allowed.
  c.cash = INT32_MAX - 5;
  auto r = w.act("甲-CEO", {{"action", "borrow_short"}, {"n", 6}});
  EXPECT_EQ(r.outcome.msg, "数额超出系统可记录范围，操作未执行");
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(c.loans.empty());
  EXPECT_EQ(c.cash, INT32_MAX - 5);
  EXPECT_TRUE(w.act("甲-CEO", {{"action", "borrow_short"}, {"n", 5}}).outcome.ok);
  EXPECT_EQ(c.cash, INT32_MAX);
}

TEST(Repayment, SelectionByIdKindAndOrder) {
  struct Case {
    const char* action;
    int loanId;
    int n;
    int repaid;  // 0: refused
    std::vector<std::pair<int, int>> left;  // id, principal
  } cases[] = {
      {"repay_loan", 0, 50, 50, {{2, 20}}},
      {"repay_short", 2, 10, 10, {{1, 30}, {2, 30}}},  // an explicit id overrides the kind
      {"repay_loan", 1, 100, 30, {{2, 40}}},            // only what the loan owes is taken
      {"repay_long", 0, 5, 5, {{1, 30}, {2, 35}}},
      {"repay_loan", -1, 5, 0, {{1, 30}, {2, 40}}},
      {"repay_loan", 9, 5, 0, {{1, 30}, {2, 40}}},
  };
  for (const Case& k : cases) {
    StudentWorld w;
    w.addCompany("甲");
    Company& c = w.company(0);
    c.loans = {loanOf(1, "short", 30), loanOf(2, "long", 40)};
    const int cash = c.cash;
    auto r = w.act("甲-CEO", {{"action", k.action}, {"loanId", k.loanId}, {"n", k.n}});
    std::vector<std::pair<int, int>> left;
    for (const Loan& l : c.loans) left.push_back({l.id, l.principal});
    EXPECT_EQ(left, k.left) << k.action << " " << k.loanId;
    if (k.repaid == 0) {
      EXPECT_EQ(r.outcome.msg, "没有可归还的对应贷款");
      EXPECT_EQ(c.cash, cash);
      continue;
    }
    EXPECT_EQ(r.outcome.msg, "归还贷款 " + std::to_string(k.repaid) + "万成功");
    EXPECT_EQ(c.cash, cash - k.repaid);
    EXPECT_EQ(c.ledger.finCashNet, -k.repaid);
    EXPECT_EQ(c.log.back(), "[第1年] 提前归还贷款本金 " + std::to_string(k.repaid) + "万");
    EXPECT_EQ(c.audit.back().action, "repay_loan");
    EXPECT_EQ(c.audit.back().detail, "还款 " + std::to_string(k.repaid) + "万");
  }
}

TEST(Repayment, RefusalsComeBeforeTheLoansAreLookedAt) {
  StudentWorld w;
  w.addCompany("甲");
  Company& c = w.company(0);
  c.cash = 40;
  c.loans = {loanOf(1, "short", 30)};
  // The amount range is checked first, then cash (50 is in range but above cash 40), then the
  // loans. So 10001 is refused for its range, not for cash.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "repay_loan"}, {"n", 50}}).outcome.msg, "货币资金不足，无法归还");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "repay_loan"}, {"n", 0}}).outcome.msg, "请输入正确的还款金额");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "repay_loan"}, {"n", 10001}}).outcome.msg, "请输入正确的还款金额");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "repay_long"}, {"n", 10}}).outcome.msg, "没有可归还的对应贷款");
  // A damaged loan with a negative principal is never "repaid" into cash.
  c.loans = {loanOf(1, "short", -30)};
  EXPECT_EQ(w.act("甲-CEO", {{"action", "repay_loan"}, {"n", 10}}).outcome.msg, "没有可归还的对应贷款");
  EXPECT_EQ(c.cash, 40);
}

// 25 gives a fee of 3 and 24 gives 2, either side of the half-up edge. For 1 the fee is raised to
// the minimum of 1, leaving nothing received.
TEST(Discounting, FeeRoundsHalfUpWithAMinimumOfOne) {
  struct Case {
    int amount, fee, received;
  } cases[] = {{25, 3, 22}, {24, 2, 22}, {1, 1, 0}, {5, 1, 4}};
  for (const Case& k : cases) {
    StudentWorld w;
    w.addCompany("甲");
    Company& c = w.company(0);
    // The first item is discounted even though it asks for 999, which is more than exists. Only
    // that one item is taken.
    c.arItems = {{k.amount, 3}, {7, 1}};
    const int cash = c.cash;
    auto r = w.act("甲-CEO", {{"action", "discount_ar"}, {"n", 999}});
    ASSERT_TRUE(r.outcome.ok);
    EXPECT_EQ(r.outcome.msg, "贴现成功，实收现金 +" + std::to_string(k.received) + "万（贴息 " +
                                 std::to_string(k.fee) + "万）");
    EXPECT_EQ(c.cash, cash + k.received);
    EXPECT_EQ(c.ledger.opCashIn, k.received);
    EXPECT_EQ(c.ledger.discountFee, k.fee);
    ASSERT_EQ(c.arItems.size(), 1u);  // exactly the oldest one
    EXPECT_EQ(c.arItems[0].amount, 7);
    EXPECT_EQ(c.log.back(), "[第1年] 应收账款贴现 " + std::to_string(k.amount) + "万：贴息 " +
                                std::to_string(k.fee) + "万，实收现金 +" + std::to_string(k.received) + "万");
    EXPECT_EQ(c.audit.back().detail, "贴现 " + std::to_string(k.amount) + "万");
  }
  // A fresh company has no receivables, so discounting is refused.
  StudentWorld w;
  w.addCompany("甲");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "discount_ar"}}).outcome.msg, "当前没有可贴现的应收账款");
}

}  // namespace
}  // namespace qintara::testing
