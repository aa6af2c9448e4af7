// Annual income tax with a loss carry-forward of kTaxLossCarryYears
// (rules/fixed_terms.h).
#pragma once

#include <cstdint>

#include "game/records.h"

namespace qintara {

// Tax on the year's taxable profit after offsetting the carried losses of the
// last kTaxLossCarryYears years, oldest first; a loss is added to the carries.
// Updates lossCarries and returns the tax (rate x profit / 100, rounded half
// away from zero).
int32_t calcAnnualTax(Company& c, int32_t taxableProfit, int32_t year, int32_t taxRatePct);

}  // namespace qintara
