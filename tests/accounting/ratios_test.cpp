/*
 * Checks calcRatios on four companies and the JSON form of FinancialRatios. Results are rounded to
 * one or two decimals. A zero denominator or negative equity gives 0, and a company without short
 * or emergency debt gets a current ratio of 9.99.
 */
#include <gtest/gtest.h>

#include "accounting/ratios.h"
#include "loans.h"

namespace qintara {
namespace {

TEST(Ratios, CalcRatios) {
  struct Case {
    const char* name;
    Company c;
    FinancialRatios want;
  };
  Company current;  // cash 50, receivables 10, inventory 15; short + emergency debt 30
  current.cash = 50;
  current.arItems = {{10, 1}};
  current.goods[Product::kP1] = {{3, 5}};
  current.loans = {loan("short", 20), loan("emergency", 10), loan("long", 25)};
  current.retained = 12;
  current.ledger.revenue = 30;
  current.ledger.cogs = 20;
  current.reportTotalCnt = 3;
  current.reportPassCnt = 2;

  Company longOnly;
  longOnly.cash = 10;
  longOnly.loans = {loan("long", 40)};
  longOnly.retained = 7;

  Company negative;
  negative.cash = -5;
  negative.retained = -20;
  negative.ledger.revenue = 0;
  negative.ledger.cogs = 4;

  Company thirds;
  thirds.cash = 3;
  thirds.loans = {loan("short", 9)};
  thirds.ledger.revenue = 3;
  thirds.ledger.cogs = 4;

  // Current assets of 50 + 10 + 15 = 75 over short and emergency debt of 30 give 2.5. For
  // longOnly, debt 40 over assets 10 is 400%, and equity of −30 gives a roe of 0. For thirds, 3/9
  // shows as 0.33 and the margin (3 − 4)/3 as −33.3.
  const Case cases[] = {
      // debt 55 / assets 75 = 73.33; equity 20, retained 12 -> 60; margin 10/30 = 33.33; 2 of 3 passed.
      {"current ratio 2.5", current, {2.5, 73.3, 60.0, 33.3, 66.7}},
      {"long loans only", longOnly, {9.99, 400.0, 0.0, 0.0, 0.0}},
      {"no assets, no equity, no revenue", negative, {9.99, 0.0, 0.0, 0.0, 0.0}},
      {"two decimals and a negative margin", thirds, {0.33, 300.0, 0.0, -33.3, 0.0}},
  };
  for (const auto& k : cases) {
    FinancialRatios r = calcRatios(k.c);
    EXPECT_DOUBLE_EQ(r.currentRatio, k.want.currentRatio) << k.name;
    EXPECT_DOUBLE_EQ(r.debtRatio, k.want.debtRatio) << k.name;
    EXPECT_DOUBLE_EQ(r.roe, k.want.roe) << k.name;
    EXPECT_DOUBLE_EQ(r.grossMargin, k.want.grossMargin) << k.name;
    EXPECT_DOUBLE_EQ(r.reportAcc, k.want.reportAcc) << k.name;
  }
}

TEST(Ratios, JSONFormKeepsTheFieldOrder) {
  // Fields are serialised in declaration order, and whole numbers keep their ".0".
  Json j = FinancialRatios{2.5, 73.3, 60, 33.3, 66.7};
  EXPECT_EQ(toJSONText(j), R"({"currentRatio":2.5,"debtRatio":73.3,"roe":60.0,"grossMargin":33.3,"reportAcc":66.7})");
}

}  // namespace
}  // namespace qintara
