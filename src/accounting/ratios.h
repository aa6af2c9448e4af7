// The five financial ratios shown to students and the teacher.
#pragma once

#include "base/json.h"
#include "game/records.h"

namespace qintara {

struct FinancialRatios {
  double currentRatio = 0;  // current assets / short-term debt, 2 decimals; 9.99 without debt
  double debtRatio = 0;     // liabilities / assets, percent, 1 decimal
  double roe = 0;           // retained / equity, percent, 1 decimal
  double grossMargin = 0;   // (revenue - cogs) / revenue, percent, 1 decimal
  double reportAcc = 0;     // passed / verified reports, percent, 1 decimal
};

// The ratios of the company's books as they stand now.
FinancialRatios calcRatios(const CompanyState& c);

// {"currentRatio":..,"debtRatio":..,"roe":..,"grossMargin":..,"reportAcc":..}
void to_json(Json& j, const FinancialRatios& r);

}  // namespace qintara
