/*
 * Computes annual tax and keeps the company's loss carry-forwards up to date. Expired and used-up
 * carries are dropped first. Then either the year's loss is recorded as a new carry, or the profit
 * is reduced by the carries before the rest is taxed.
 */
#include "accounting/tax.h"

#include <algorithm>

#include "accounting/money.h"
#include "rules/fixed_terms.h"

namespace qintara {

int32_t calcAnnualTax(Company& c, int32_t taxableProfit, int32_t year, int32_t taxRatePct) {
  std::vector<LossCarry> kept;
  for (const auto& carry : c.lossCarries)
    if (carry.amount > 0 && int64_t{year} - carry.year <= kTaxLossCarryYears) kept.push_back(carry);
  c.lossCarries = std::move(kept);

  int32_t profit = taxableProfit;
  if (profit < 0) {
    // The loss of INT32_MIN is carried as INT32_MAX, the largest amount a carry holds.
    c.lossCarries.push_back({year, clampToInt32(-int64_t{profit})});
    return 0;
  }
  // Carries are appended in year order, so the oldest is used first. Example: profit 10 against
  // carries of 4 and 8 uses all of the 4 and 6 of the 8, leaving 2.
  for (auto& carry : c.lossCarries) {
    if (profit <= 0) break;
    int32_t offset = std::min(profit, carry.amount);
    carry.amount -= offset;
    profit -= offset;
  }
  if (profit <= 0) return 0;
  // Example: a rate of 25 on 6 gives 150 / 100 = 1.5, which rounds to 2.
  return clampToInt32(roundedDiv(int64_t{taxRatePct} * profit, 100));
}

}  // namespace qintara
