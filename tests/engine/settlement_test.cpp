/*
 * Tests for settleMarketAndEnterReport. It matches stage-3 bids against the period's demand,
 * charges the period-end costs, interest, depreciation, tax and due loans, records a history row
 * and moves each company on. Companies normally go to stage 4; bankrupt companies and AI companies
 * whose report passes go to stage 5. The helpers build balanced stage-3 companies, add goods paid
 * for by owners and settle period 1 of year 1. Each test then checks the market log, the ledger,
 * cash, loans and the balance of the books.
 */
#include "engine/settlement.h"

#include <gtest/gtest.h>

#include "accounting/fifo.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

// A company at stage 3 of year 1 with nothing but the given cash (its one
// manual line from newCompany included), its books balanced.
Company& marketCompany(EngineFixture& f, const std::string& name, int32_t cash = 100, bool ai = false) {
  Company& c = f.co(f.add(name, ai));
  c.stage = 3;
  c.cash = cash;
  // The extra 15 matches the book value of the manual line from newCompany, so assets less
  // liabilities equal paid-in capital.
  c.paidInCapital = cash + 15;
  return c;
}

// Adds finished goods bought with owners' money, keeping the books balanced.
void giveGoods(Company& c, Product product, int32_t qty, int32_t unitCost) {
  addLayer(c.goods[product], qty, unitCost);
  c.paidInCapital += qty * unitCost;
}

// Runs one settlement as period 1 of year 1 with the market phase set to bidding, after the caller
// has set stock, bids and demand.
void settleYearOne(EngineFixture& f) {
  f.game.year = 1;
  f.game.half = 1;
  f.game.marketPhase = MarketPhase::kBidding;
  settleMarketAndEnterReport(f.game, f.clock);
}

// For P1, with demand 5, cheaper bids are matched first: X at 6 sells all 4, Y at 7 gets the 1
// left, and Z at 8 sells nothing. Z still gets adPenalty because its price is below its unit cost.
// For P2, U and V tie at 12, and V, with the earlier time, takes both units. For P3, W asked for
// 10 but sells only the 3 it holds. P4 logs nothing.
TEST(Settlement, FreeBidsAreMatchedByPriceThenTimeAndCappedByStockAndDemand) {
  EngineFixture f;
  Company& x = marketCompany(f, "X");
  Company& y = marketCompany(f, "Y");
  Company& z = marketCompany(f, "Z");
  Company& u = marketCompany(f, "U");
  Company& v = marketCompany(f, "V");
  Company& w = marketCompany(f, "W");
  giveGoods(x, Product::kP1, 4, 3);
  giveGoods(y, Product::kP1, 4, 3);
  giveGoods(z, Product::kP1, 2, 10);
  giveGoods(u, Product::kP2, 3, 8);
  giveGoods(v, Product::kP2, 3, 8);
  giveGoods(w, Product::kP3, 3, 10);
  x.bids["P1"] = Bid{4, 6, 100};
  y.bids["P1"] = Bid{4, 7, 50};
  z.bids["P1"] = Bid{2, 8, 300};   // dumping below its cost of 10, after the demand is gone
  u.bids["P2"] = Bid{3, 12, 200};
  v.bids["P2"] = Bid{3, 12, 100};  // same price, submitted earlier
  w.bids["P3"] = Bid{10, 20, 1};   // holds only 3
  w.bids["P4"] = Bid{1, 30, 1};    // no P4 market under the simple rules
  f.game.demand[Product::kP1] = 5;
  f.game.demand[Product::kP2] = 2;
  f.game.demand[Product::kP3] = 10;
  f.game.demand[Product::kP4] = 9;
  settleYearOne(f);

  const std::vector<std::string> market = {
      "[竞价-P1] X 报价 6万×4件 → 成交 4件（收24万）",
      "[竞价-P1] Y 报价 7万×4件 → 成交 1件（收7万）",
      "[竞价-P2] V 报价 12万×3件 → 成交 2件（收24万）",
      "[竞价-P3] W 报价 20万×3件 → 成交 3件（收60万）",
  };
  EXPECT_EQ(f.game.marketLog, market);
  // X's cost of sales is 4 units × 3 from its goods layer, and cash in equals revenue.
  EXPECT_EQ(x.ledger.revenue, 24);
  EXPECT_EQ(x.ledger.cogs, 12);
  EXPECT_EQ(x.ledger.opCashIn, 24);
  EXPECT_EQ(x.log.front(), "[第1年] 自由竞价成交 P1 4件 @6万，收入 24万（结转历史成本 12万）");
  EXPECT_EQ(stockQty(y.goods[Product::kP1]), 3);
  EXPECT_EQ(stockQty(u.goods[Product::kP2]), 3);
  EXPECT_EQ(stockQty(v.goods[Product::kP2]), 1);
  EXPECT_EQ(stockQty(w.goods[Product::kP3]), 0);
  EXPECT_EQ(w.ledger.revenue, 60);

  EXPECT_TRUE(z.adPenalty);
  EXPECT_EQ(stockQty(z.goods[Product::kP1]), 2);
  EXPECT_EQ(z.log.front(), "[第1年] 警告：P1 报价(8万)低于本公司实际单位成本(10万)，触发恶意倾销惩罚（下期广告权重-10%）");
  EXPECT_FALSE(x.adPenalty);
  for (const Company* c : {&x, &y, &z, &u, &v, &w}) EXPECT_TRUE(balanced(*c));
}

TEST(Settlement, PeriodEndChargesDepreciationTaxAndDueLoans) {
  EngineFixture f;
  Company& c = marketCompany(f, "甲", 120);
  c.paidInCapital = 60;
  c.goods[Product::kP1] = {{2, 3}};
  c.wip[Product::kP2] = {{1, 5}};
  c.loans = {{1, "short", 20, 3, 1, 1, 0, 0, 1}, {2, "long", 50, 5, 1, 1, 0, 0, 3}};
  c.ledger.revenue = 30;
  c.ledger.cogs = 12;
  c.ledger.adSpend = 2;
  // Before settling, equity of 76 is paid-in 60 plus the running profit of 30 − 12 − 2 = 16,
  // against assets 120 + 6 + 5 + 15 and loans of 70.
  ASSERT_TRUE(balanced(c));
  // Profit before tax is 16 − 3 maintenance − 3 storage − 4 interest − 2 depreciation = 4. Cash
  // pays 11 in charges and the short loan's 20 as it falls due, while the long loan counts down
  // from 3 to 2.
  settleYearOne(f);

  EXPECT_EQ(c.ledger.fixedAndMaint, 3);
  EXPECT_EQ(c.ledger.storage, 3);
  EXPECT_EQ(c.ledger.interest, 4);  // 0.6 -> 1 and 2.5 -> 3
  EXPECT_EQ(c.ledger.depreciation, 2);
  EXPECT_EQ(c.ledger.tax, 1);       // 20% of 4
  EXPECT_EQ(c.ledger.netProfit, 3);
  EXPECT_EQ(c.lines[0].accumDeprec, 2);
  ASSERT_EQ(c.loans.size(), 1u);
  EXPECT_EQ(c.loans[0].periodsRem, 2);
  EXPECT_EQ(c.cash, 120 - 11 - 20);
  EXPECT_EQ(c.ledger.opCashOut, 11);
  EXPECT_EQ(c.ledger.finCashNet, -20);
  EXPECT_EQ(c.retained, 3);
  EXPECT_EQ(c.log.back(), "[第1年] 期末扣费：管理维护 3万 + 仓储 3万 + 利息 4万 + 所得税 1万（到期还本 20万）");
  ASSERT_EQ(c.history.size(), 1u);
  const PeriodHistory& h = c.history[0];
  EXPECT_EQ(h.label, "第1年");
  EXPECT_EQ(h.year, 1);
  EXPECT_EQ(h.half, 1);
  EXPECT_EQ(h.cash, 89);
  // Total assets are cash of 89, the line at 15 − 2 = 13, goods of 6 and work in progress of 5.
  EXPECT_EQ(h.totalAssets, 89 + 13 + 6 + 5);
  EXPECT_EQ(h.totalLiab, 50);
  EXPECT_EQ(h.equity, 63);
  EXPECT_EQ(h.revenue, 30);
  EXPECT_EQ(h.netProfit, 3);
  EXPECT_EQ(c.stage, 4);
  EXPECT_TRUE(c.snapshots.contains(4));
  EXPECT_TRUE(balanced(c));
}

// Going by the case names, the line fields after the name are cost, salvage, life years,
// accumulated depreciation and installs left. 12 over 5 years rounds 2.4 down to 2, and at 11
// already taken only 1 remains. A cost of 5 less 3 gives 0.4, which is raised to 1. The factory
// takes 2 a year, but only 1 when a book value of 5 sits one above the floor of 4.
TEST(Settlement, YearEndDepreciationOfLinesAndFactory) {
  struct Case {
    const char* what;
    ProdLine line;
    bool factory;
    int32_t factoryCost, factoryDeprec;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"12 over 5 years rounds to 2", {1, "manual", 15, 3, 5, 0, 0}, false, 0, 0, 2},
      {"the fifth year still takes 2", {1, "manual", 15, 3, 5, 8, 0}, false, 0, 0, 2},
      {"the sixth takes the last 2", {1, "manual", 15, 3, 5, 10, 0}, false, 0, 0, 2},
      {"capped at what is left", {1, "manual", 15, 3, 5, 11, 0}, false, 0, 0, 1},
      {"fully depreciated", {1, "manual", 15, 3, 5, 12, 0}, false, 0, 0, 0},
      {"at least 1 a year", {1, "manual", 5, 3, 5, 0, 0}, false, 0, 0, 1},
      {"a line being installed", {1, "auto", 50, 10, 8, 0, 1}, false, 0, 0, 0},
      {"no life years", {1, "manual", 15, 3, 0, 0, 0}, false, 0, 0, 0},
      {"factory 2 a year", {1, "manual", 15, 3, 5, 12, 0}, true, 40, 0, 2},
      {"factory down to a book value of 4", {1, "manual", 15, 3, 5, 12, 0}, true, 40, 35, 1},
      {"factory at its floor", {1, "manual", 15, 3, 5, 12, 0}, true, 40, 36, 0},
  };
  for (const Case& tc : cases) {
    EngineFixture f;
    Company& c = marketCompany(f, "甲");
    c.lines = {tc.line};
    c.factoryOwned = tc.factory;
    c.factoryCost = tc.factoryCost;
    c.factoryDeprec = tc.factoryDeprec;
    settleYearOne(f);
    EXPECT_EQ(c.ledger.depreciation, tc.expected) << tc.what;
  }
}

TEST(Settlement, QuartersAccumulateProfitUntilTheYearEndTax) {
  EngineFixture f("classic");
  Company& c = marketCompany(f, "甲");
  const std::vector<std::string> charges = {
      "[第1年 Q1] 期末扣费：管理维护 3万 + 仓储 0万 + 利息 0万 + 厂房租金 4万",
      "[第1年 Q2] 期末扣费：管理维护 3万 + 仓储 0万 + 利息 0万 + 厂房租金 4万",
      "[第1年 Q3] 期末扣费：管理维护 3万 + 仓储 0万 + 利息 0万 + 厂房租金 4万",
      "[第1年 Q4] 期末扣费：管理维护 3万 + 仓储 0万 + 利息 0万 + 厂房租金 4万 + 所得税 10万",
  };
  // Each quarter starts from a fresh ledger with revenue 20. Q1 to Q3 each close at 20 − 3 − 4 =
  // 13, carried in periodAccum, and Q4 alone also charges the year's depreciation of 2 and the tax
  // on all four quarters.
  for (int half = 1; half <= 4; ++half) {
    c.stage = 3;
    c.ledger = PeriodLedger{};
    c.ledger.revenue = 20;
    f.game.year = 1;
    f.game.half = half;
    f.game.marketPhase = MarketPhase::kBidding;
    settleMarketAndEnterReport(f.game, f.clock);
    EXPECT_EQ(c.log.back(), charges[half - 1]);
    EXPECT_EQ(c.ledger.depreciation, half == 4 ? 2 : 0);
    EXPECT_EQ(c.ledger.tax, half == 4 ? 10 : 0);  // 20% of 13 + 13 + 13 + 11
    EXPECT_EQ(c.periodAccum, half == 4 ? 0 : 13 * half);
  }
}

TEST(Settlement, ShortCashTakesAnEmergencyLoanAndLoansAge) {
  EngineFixture f;
  Company& c = marketCompany(f, "甲", 0);
  c.loans = {{1, "emergency", 3, 15, 0, 1, 0, 0, 1}, {2, "short", 50, 3, 1, 1, 0, 0, 4}};
  // With nextLoanId at 2, the new emergency loan is expected to take id 3.
  c.nextLoanId = 2;
  c.arItems = {{53, 2}};  // what the loans paid for
  c.creditPenalty = true;
  ASSERT_TRUE(balanced(c));
  // With cash at 0, the new emergency loan covers exactly what is due, so cash ends at 0. The old
  // emergency loan is repaid, the short loan stays first, and the credit penalty is used up.
  settleYearOne(f);

  // 3 points more on every loan: 18% of 3 -> 1 and 6% of 50 -> 3; the
  // emergency loan of the last settlement is due now.
  EXPECT_EQ(c.ledger.interest, 4);
  EXPECT_FALSE(c.creditPenalty);
  EXPECT_EQ(c.cash, 0);
  ASSERT_EQ(c.loans.size(), 2u);
  const Loan& emergency = c.loans[1];
  EXPECT_EQ(emergency.kind, "emergency");
  EXPECT_EQ(emergency.id, 3);
  EXPECT_EQ(emergency.principal, 3 + 4 + 3);  // maintenance, interest, due principal; depreciation is no cash
  EXPECT_EQ(emergency.periodsRem, 1);
  // The history row is taken after the loan, so liabilities are the short loan's 50 plus the new
  // loan.
  EXPECT_EQ(c.history.back().totalLiab, 50 + emergency.principal);
  EXPECT_TRUE(balanced(c));
}

// The loan of 40 against a line of 15 leaves equity negative, so the company is bankrupt and goes
// to stage 5 with its report done and no stage-4 snapshot. The AI company's report passes
// automatically, counting 1 of 1. The market closes, the timer clears, and the warning is posted
// just before the closing news.
TEST(Settlement, NegativeEquityIsBankruptAndAIReportsPass) {
  EngineFixture f;
  Company& broke = marketCompany(f, "破产公司", 0);
  broke.loans = {{1, "long", 40, 0, 1, 1, 0, 0, 5}};
  Company& ai = marketCompany(f, "AI-1", 50, true);
  f.game.timerLabel = "课堂倒计时";
  f.game.timerEndAt = 123;
  settleYearOne(f);

  EXPECT_TRUE(broke.bankrupt);
  EXPECT_EQ(broke.stage, 5);
  EXPECT_TRUE(broke.reportDone);
  EXPECT_FALSE(broke.snapshots.contains(4));
  EXPECT_EQ(broke.log.back(), "[第1年] 企业资不抵债（所有者权益为负），已触发破产保护！请联系老师决定注资续玩或出局。");
  EXPECT_LT(broke.history.back().equity, 0);

  EXPECT_EQ(ai.stage, 5);
  EXPECT_TRUE(ai.reportDone);
  EXPECT_EQ(ai.reportTotalCnt, 1);
  EXPECT_EQ(ai.reportPassCnt, 1);
  EXPECT_TRUE(ai.snapshots.contains(4));

  EXPECT_EQ(f.game.marketPhase, MarketPhase::kClosed);
  EXPECT_EQ(f.game.timerLabel, "");
  EXPECT_EQ(f.game.timerEndAt, 0);
  ASSERT_GE(f.game.news.size(), 2u);
  EXPECT_EQ(f.game.news[f.game.news.size() - 2], "22:13 预警：「破产公司」资不抵债，触发破产保护");
  EXPECT_EQ(f.game.news.back(), "22:13 市场竞标已结算，请各企业进入第 4 阶段编制财务报表");
}

// Under the classic rules P4 has a market: with demand 1, one of the two units sells at 40 and one
// remains in stock.
TEST(Settlement, ClassicRulesMatchP4) {
  EngineFixture f("classic");
  Company& c = marketCompany(f, "甲");
  giveGoods(c, Product::kP4, 2, 20);
  c.bids["P4"] = Bid{2, 40, 1};
  f.game.demand[Product::kP4] = 1;
  f.game.year = 1;
  f.game.half = 2;
  settleMarketAndEnterReport(f.game, f.clock);
  EXPECT_EQ(c.ledger.revenue, 40);
  EXPECT_EQ(stockQty(c.goods[Product::kP4]), 1);
}

}  // namespace
}  // namespace qintara
