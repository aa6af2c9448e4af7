/*
 * Checks calcAnnualTax, which taxes a year's profit after offsetting losses carried from earlier
 * years and records new losses in lossCarries. runYears feeds the years to one company in order,
 * so each expected carry list is the state after that year.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "accounting/tax.h"

namespace qintara {
namespace {

// One year's call: taxable profit and year in, tax and the carries left out.
struct Year {
  int32_t profit;
  int32_t year;
  int32_t rate;
  int32_t tax;
  std::vector<LossCarry> carriesAfter;
};

void runYears(const char* name, const std::vector<Year>& years) {
  Company c;
  for (const auto& y : years) {
    EXPECT_EQ(calcAnnualTax(c, y.profit, y.year, y.rate), y.tax) << name << " year " << y.year;
    ASSERT_EQ(c.lossCarries.size(), y.carriesAfter.size()) << name << " year " << y.year;
    for (size_t i = 0; i < y.carriesAfter.size(); ++i) {
      EXPECT_EQ(c.lossCarries[i].year, y.carriesAfter[i].year) << name << " year " << y.year;
      EXPECT_EQ(c.lossCarries[i].amount, y.carriesAfter[i].amount) << name << " year " << y.year;
    }
  }
}

TEST(Tax, LossCarryForward) {
  // Profit of 50 in year 2 absorbs the 30 carried, so 20 is taxed at 20%, giving 4. The used-up
  // carry stays as 0 until year 3 drops it.
  runYears("loss then profit",
           {{-30, 1, 20, 0, {{1, 30}}}, {50, 2, 20, 4, {{1, 0}}}, {10, 3, 20, 2, {}}});
  // A year-1 loss still offsets in year 6, but by year 7 it has expired and all 40 is taxed.
  runYears("offset up to year 6", {{-30, 1, 20, 0, {{1, 30}}}, {40, 6, 20, 2, {{1, 0}}}});
  runYears("expired in year 7", {{-30, 1, 20, 0, {{1, 30}}}, {40, 7, 20, 8, {}}});
  // In year 3 the profit of 15 uses up year 1's 10 first, then 5 of year 2's 20.
  runYears("oldest first",
           {{-10, 1, 20, 0, {{1, 10}}},
            {-20, 2, 20, 0, {{1, 10}, {2, 20}}},
            {15, 3, 20, 0, {{1, 0}, {2, 15}}},
            {25, 4, 20, 2, {{2, 0}}}});
  runYears("zero profit keeps the carry", {{-5, 1, 20, 0, {{1, 5}}}, {0, 2, 20, 0, {{1, 5}}}});
  // −INT32_MIN does not fit in int32, so the carried amount clamps to INT32_MAX.
  runYears("the most negative loss carries as the largest amount", {{INT32_MIN, 1, 20, 0, {{1, INT32_MAX}}}});
}

TEST(Tax, TaxRoundsHalfAwayFromZero) {
  struct Case {
    int32_t profit, rate, tax;
  };
  // Tax is profit × rate / 100, rounded half away from zero. A positive profit with no earlier
  // losses leaves no carries.
  const Case cases[] = {
      {7, 25, 2},  // 1.75
      {7, 10, 1},  // 0.7
      {5, 10, 1},  // 0.5
      {4, 10, 0},  // 0.4
      {100, 20, 20},
      {INT32_MAX, 100, INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MAX},  // 64-bit product, clamped
  };
  for (const auto& k : cases) {
    Company c;
    EXPECT_EQ(calcAnnualTax(c, k.profit, 1, k.rate), k.tax) << k.profit << " at " << k.rate;
    EXPECT_TRUE(c.lossCarries.empty());
  }
}

}  // namespace
}  // namespace qintara
