/*
 * Checks the figures derived from a Company: inventory, receivables, net fixed assets, liabilities
 * by loan kind, equity and the current period's profit. It also checks line constants, research
 * predicates, clamping at the int32 edges and loan id issue. sampleCompany sets each figure once,
 * so DerivedFigures can trace every sum by hand.
 */
#include <gtest/gtest.h>

#include <climits>

#include "accounting/balance_sheet.h"
#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "loans.h"
#include "rules/presets.h"

namespace qintara {
namespace {

// Builds a line with only the fields the figures read. An installLeft above zero marks the line as
// still installing.
ProdLine line(const char* kind, int32_t origCost, int32_t accumDeprec, int32_t installLeft) {
  ProdLine l;
  l.kind = kind;
  l.origCost = origCost;
  l.accumDeprec = accumDeprec;
  l.installLeft = installLeft;
  return l;
}

// A company touching every figure once.
Company sampleCompany() {
  Company c;
  c.cash = 40;
  c.raw[Material::kR1] = {{2, 1}};
  c.transit[Material::kR2] = {{1, 3}};
  // Layers are {qty, unitCost}, so P1 is worth 3×5 + 4×7 = 43. With raw 2×1, transit 1×3 and work
  // in progress 1×10, inventory totals 58.
  c.goods[Product::kP1] = {{3, 5}, {4, 7}};
  c.wip[Product::kP4] = {{1, 10}};
  // Receivables sum the first field of each item: 12 + 8 = 20.
  c.arItems = {{12, 1}, {8, 2}};
  // A line's net value is cost less depreciation, floored at zero. Manual gives 5 − 1 = 4, and
  // semi gives 10 − 12, which floors at 0.
  c.lines = {line("manual", 5, 1, 0), line("semi", 10, 12, 0), line("auto", 16, 0, 2), line("robot", 3, 0, 0)};
  c.factoryOwned = true;
  c.factoryCost = 30;
  c.factoryDeprec = 35;
  c.loans = {loan("short", 20), loan("long", 15), loan("emergency", 4), loan("lease", 99)};
  c.paidInCapital = 60;
  c.retained = 5;
  c.ledger.revenue = 50;
  c.ledger.cogs = 20;
  c.ledger.rdAndIso = 1;
  c.ledger.marketDevCost = 2;
  c.ledger.adSpend = 3;
  c.ledger.fixedAndMaint = 4;
  c.ledger.factoryRent = 5;
  c.ledger.storage = 1;
  c.ledger.interest = 2;
  c.ledger.discountFee = 1;
  c.ledger.depreciation = 3;
  c.ledger.disposalGain = 2;
  c.ledger.nonOpIncome = 4;
  c.ledger.nonOpExpense = 1;
  c.ledger.tax = 2;
  return c;
}

TEST(BalanceSheet, DerivedFigures) {
  Company c = sampleCompany();
  EXPECT_EQ(inventoryValue(c), 2 + 3 + 43 + 10);
  EXPECT_EQ(totalAR(c), 20);
  // manual 4 + semi 0 (over-depreciated) + auto 16 (installing still counts) + robot 3;
  // the over-depreciated factory adds 0.
  EXPECT_EQ(fixedAssetNet(c), 23);
  // 58 of inventory, 20 of receivables, 40 of cash and 23 of fixed assets make 141.
  EXPECT_EQ(totalAssets(c), 58 + 20 + 40 + 23);
  EXPECT_EQ(loanShortTotal(c), 20);
  EXPECT_EQ(loanLongTotal(c), 15);
  EXPECT_EQ(loanEmergencyTotal(c), 4);
  EXPECT_EQ(totalLiabilities(c), 39);  // the "lease" loan is no liability
  EXPECT_EQ(equity(c), 141 - 39);
  // Expenses add rdAndIso through depreciation: 1+2+3+4+5+1+2+1+3 = 22.
  EXPECT_EQ(currentPeriodExpenses(c), 22);
  EXPECT_EQ(currentPeriodPreTax(c), 50 - 20 - 22 + 2 + 4 - 1);
  // Pre-tax profit is 13, and the tax of 2 leaves 11.
  EXPECT_EQ(currentPeriodNetProfit(c), 11);
  // Only finished lines of a known kind produce and are maintained.
  EXPECT_EQ(totalCap(c), 4 + 6);
  EXPECT_EQ(lineMaint(c), 1 + 2);
}

TEST(BalanceSheet, BookEquityAddsTheOpenPeriodsProfitOnlyInStagesOneToThree) {
  Company c = sampleCompany();
  // Paid-in 60 plus retained 5 gives 65. Stages 1 to 3 add the open period's net profit of 11 to
  // give 76; stages 0, 4 and 5 do not.
  const int32_t want[] = {65, 76, 76, 76, 65, 65};
  for (int stage = 0; stage <= 5; ++stage) {
    c.stage = stage;
    EXPECT_EQ(bookEquity(c), want[stage]) << "stage " << stage;
  }
}

TEST(BalanceSheet, LineConstants) {
  struct Case {
    const char* kind;
    int32_t capacity, maintenance;
  };
  // Kinds match case-sensitively, so "Auto" and the empty kind both give zero.
  const Case cases[] = {{"manual", 4, 1}, {"semi", 6, 2}, {"auto", 8, 3}, {"", 0, 0}, {"Auto", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(lineCapacity(c.kind), c.capacity) << c.kind;
    EXPECT_EQ(lineMaintenance(c.kind), c.maintenance) << c.kind;
  }
  EXPECT_TRUE(lineFinished(line("auto", 0, 0, 0)));
  // Zero and negative installLeft both count as finished.
  EXPECT_TRUE(lineFinished(line("auto", 0, 0, -1)));
  EXPECT_FALSE(lineFinished(line("auto", 0, 0, 1)));
}

TEST(BalanceSheet, UnlockAndCertificationPredicates) {
  Rules r = classicRules();
  // Research counts as done once the company's done periods reach the rule's periods. P4 at 5 of 4
  // is done; P3 at 2 of 3 is not.
  r.researchTerms[Research::kP2].periods = 2;
  r.researchTerms[Research::kP3].periods = 3;
  r.researchTerms[Research::kP4].periods = 4;
  r.researchTerms[Research::kISO9000].periods = 1;
  r.researchTerms[Research::kISO14000].periods = 2;
  Company c;
  EXPECT_FALSE(researchDone(c, r, Research::kP2) || researchDone(c, r, Research::kP3) || researchDone(c, r, Research::kP4) || researchDone(c, r, Research::kISO9000) ||
               researchDone(c, r, Research::kISO14000));
  c.research[Research::kP2].done = 2;
  c.research[Research::kP3].done = 2;
  c.research[Research::kP4].done = 5;
  c.research[Research::kISO9000].done = 1;
  c.research[Research::kISO14000].done = 1;
  EXPECT_TRUE(researchDone(c, r, Research::kP2));
  EXPECT_FALSE(researchDone(c, r, Research::kP3));
  EXPECT_TRUE(researchDone(c, r, Research::kP4));
  r.enableClassic = false;  // the predicate does not look at it
  EXPECT_TRUE(researchDone(c, r, Research::kP4));
  EXPECT_TRUE(researchDone(c, r, Research::kISO9000));
  EXPECT_FALSE(researchDone(c, r, Research::kISO14000));
}

TEST(BalanceSheet, FiguresClampAtTheIntEdgesInsteadOfWrapping) {
  Company c;
  c.cash = INT32_MAX;
  c.arItems = {{INT32_MAX, 1}};
  // Each layer's value alone exceeds int32. The inventory sum clamps instead of wrapping.
  c.goods[Product::kP1] = {{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}};
  c.loans = {loan("short", INT32_MAX), loan("long", INT32_MAX)};
  EXPECT_EQ(inventoryValue(c), INT32_MAX);
  EXPECT_EQ(totalAR(c), INT32_MAX);
  EXPECT_EQ(totalAssets(c), INT32_MAX);
  EXPECT_EQ(totalLiabilities(c), INT32_MAX);
  EXPECT_EQ(equity(c), INT32_MAX);  // exact assets far exceed the exact debt

  Company d;
  d.cash = INT32_MIN;
  d.loans = {loan("short", INT32_MAX)};
  // Cash INT32_MIN less debt INT32_MAX clamps at the low edge.
  EXPECT_EQ(equity(d), INT32_MIN);
  d.paidInCapital = INT32_MIN;
  d.retained = INT32_MIN;
  EXPECT_EQ(bookEquity(d), INT32_MIN);
  d.stage = 2;
  d.ledger.revenue = INT32_MIN;
  d.ledger.cogs = INT32_MAX;
  // INT32_MIN minus INT32_MAX clamps rather than wrapping to a positive value.
  EXPECT_EQ(currentPeriodPreTax(d), INT32_MIN);
  // In stage 2 the clamped profit is added to an already minimal book equity, which stays at
  // INT32_MIN.
  EXPECT_EQ(bookEquity(d), INT32_MIN);

  Company e;
  e.lines = {line("manual", INT32_MAX, INT32_MIN, 0)};
  // Subtracting a negative depreciation pushes the net value past the edge, so it clamps to
  // INT32_MAX.
  EXPECT_EQ(fixedAssetNet(e), INT32_MAX);
}

TEST(BalanceSheet, IssueLoanIdCountsUpAndStopsAtTheLimit) {
  Company c;
  // nextLoanId goes from 0 to 1 and that value is issued. At INT32_MAX it stops, so the same id is
  // issued again.
  EXPECT_EQ(issueLoanID(c), 1);
  EXPECT_EQ(c.nextLoanId, 1);
  c.nextLoanId = INT32_MAX;
  EXPECT_EQ(issueLoanID(c), INT32_MAX);
  EXPECT_EQ(c.nextLoanId, INT32_MAX);
}

}  // namespace
}  // namespace qintara
