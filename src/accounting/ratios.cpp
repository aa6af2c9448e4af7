#include "accounting/ratios.h"

#include "accounting/balance_sheet.h"
#include "accounting/money.h"

namespace qintara {

namespace {

// The current ratio shown when there is no short-term debt.
constexpr double kNoShortDebtRatio = 9.99;

// 100 x part / whole rounded to one decimal, or 0 when whole is not positive.
double percentOf(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  return roundToDecimals(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1);
}

}  // namespace

FinancialRatios calcRatios(const CompanyState& c) {
  FinancialRatios r;
  int64_t currentAssets = int64_t{c.cash} + totalAR(c) + inventoryValue(c);
  int64_t shortDebt = int64_t{loanShortTotal(c)} + loanEmergencyTotal(c);
  r.currentRatio = shortDebt > 0
                       ? roundToDecimals(static_cast<double>(currentAssets) / static_cast<double>(shortDebt), 2)
                       : kNoShortDebtRatio;
  r.debtRatio = percentOf(totalLiabilities(c), totalAssets(c));
  r.roe = percentOf(c.retained, equity(c));
  r.grossMargin = percentOf(int64_t{c.ledger.revenue} - c.ledger.cogs, c.ledger.revenue);
  r.reportAcc = percentOf(c.reportPassCnt, c.reportTotalCnt);
  return r;
}

void to_json(Json& j, const FinancialRatios& r) {
  j = Json::object();
  j["currentRatio"] = r.currentRatio;
  j["debtRatio"] = r.debtRatio;
  j["roe"] = r.roe;
  j["grossMargin"] = r.grossMargin;
  j["reportAcc"] = r.reportAcc;
}

}  // namespace qintara
