/*
 * Derives a company's balance-sheet figures and its open period's profit from the company record.
 * File-local helpers sum inventory layers, receivables, fixed-asset book values, loan principals
 * and ledger items in 64 bits, and the public functions only clamp those sums to 32 bits. Loans
 * are grouped by matching their kind text, so a loan with unknown text is in no total. equity is
 * assets minus liabilities, while bookEquity is built from the owners' accounts, so the two
 * figures can differ.
 */
#include "accounting/balance_sheet.h"

#include <string_view>

#include "accounting/money.h"
#include "game/stages.h"

namespace qintara {

namespace {

// Each layer's qty is widened to 64 bits before the multiply, so no product overflows; the running
// sum saturates.
int64_t layersValue(const Batches& layers) {
  int64_t v = 0;
  for (const auto& b : layers) v = saturatingAdd(v, int64_t{b.qty} * b.unitCost);
  return v;
}

// Indexed by LoanKind's underlying value, so the order must stay kShort, kLong, kEmergency.
constexpr const char* kLoanKindCodes[] = {"short", "long", "emergency"};

// A loan whose kind text matches no code yields nullopt, which equals no kind, so it is left out
// of every kind's sum.
int64_t loansOfKind(const CompanyState& c, LoanKind kind) {
  int64_t sum = 0;
  for (const auto& loan : c.loans)
    if (loanKindOf(loan) == kind) sum += loan.principal;
  return sum;
}

// Book value of an asset, never below 0.
int64_t netOf(int32_t cost, int32_t deprec) {
  // Depreciation past the cost gives 0: cost 10, deprec 12 gives -2, returned as 0.
  int64_t net = int64_t{cost} - deprec;
  return net > 0 ? net : 0;
}

int64_t inventoryValue64(const CompanyState& c) {
  int64_t v = 0;
  // Raw material on hand and in transit are both valued, for every material.
  for (Material m : kMaterials)
    for (const Batches* layers : {&c.raw[m], &c.transit[m]}) v = saturatingAdd(v, layersValue(*layers));
  for (Product p : kProducts)
    for (const Batches* layers : {&c.goods[p], &c.wip[p]}) v = saturatingAdd(v, layersValue(*layers));
  return v;
}

int64_t totalAR64(const CompanyState& c) {
  int64_t sum = 0;
  for (const auto& item : c.arItems) sum += item.amount;
  return sum;
}

int64_t fixedAssetNet64(const CompanyState& c) {
  int64_t sum = 0;
  for (const auto& line : c.lines) sum += netOf(line.origCost, line.accumDeprec);
  // The factory counts only when it is owned.
  if (c.factoryOwned) sum += netOf(c.factoryCost, c.factoryDeprec);
  return sum;
}

int64_t totalAssets64(const CompanyState& c) {
  // Receivables, cash and fixed assets are summed plainly, then added to inventory with
  // saturation.
  return saturatingAdd(inventoryValue64(c), totalAR64(c) + c.cash + fixedAssetNet64(c));
}

int64_t totalLiabilities64(const CompanyState& c) {
  // The sum of the three kinds, which is every loan that has a recognised kind.
  return loansOfKind(c, LoanKind::kLong) + loansOfKind(c, LoanKind::kShort) + loansOfKind(c, LoanKind::kEmergency);
}

int64_t expenses64(const PeriodLedger& l) {
  // Widening the first term makes the whole chain of additions 64-bit.
  return int64_t{l.rdAndIso} + l.marketDevCost + l.adSpend + l.fixedAndMaint + l.factoryRent + l.storage +
         l.interest + l.discountFee + l.depreciation;
}

int64_t preTax64(const PeriodLedger& l) {
  // The disposal gain and non-operating income add to the result; non-operating expense subtracts.
  return int64_t{l.revenue} - l.cogs - expenses64(l) + l.disposalGain + l.nonOpIncome - l.nonOpExpense;
}

int64_t netProfit64(const PeriodLedger& l) { return preTax64(l) - l.tax; }

}  // namespace

const char* loanKindCode(LoanKind kind) { return kLoanKindCodes[static_cast<size_t>(kind)]; }

std::optional<LoanKind> loanKindOf(const Loan& loan) {
  // Compares the loan's text against each code in turn and returns the first match.
  for (LoanKind kind : {LoanKind::kShort, LoanKind::kLong, LoanKind::kEmergency})
    if (loan.kind == loanKindCode(kind)) return kind;
  return std::nullopt;
}

int32_t issueLoanID(Company& c) {
  // The counter moves before it is read, so the first id issued is the stored value plus 1 (0
  // gives 1).
  if (c.nextLoanId < INT32_MAX) ++c.nextLoanId;
  return c.nextLoanId;
}

// Each wrapper clamps only the final 64-bit figure, so intermediate sums never wrap.
int32_t inventoryValue(const CompanyState& c) { return clampToInt32(inventoryValue64(c)); }
int32_t totalAR(const CompanyState& c) { return clampToInt32(totalAR64(c)); }
int32_t fixedAssetNet(const CompanyState& c) { return clampToInt32(fixedAssetNet64(c)); }
int32_t totalAssets(const CompanyState& c) { return clampToInt32(totalAssets64(c)); }

int32_t loanShortTotal(const CompanyState& c) { return clampToInt32(loansOfKind(c, LoanKind::kShort)); }
int32_t loanLongTotal(const CompanyState& c) { return clampToInt32(loansOfKind(c, LoanKind::kLong)); }
int32_t loanEmergencyTotal(const CompanyState& c) { return clampToInt32(loansOfKind(c, LoanKind::kEmergency)); }
int32_t totalLiabilities(const CompanyState& c) { return clampToInt32(totalLiabilities64(c)); }

int32_t equity(const CompanyState& c) {
  // Example: assets of 120 and liabilities of 50 give 70.
  return clampToInt32(saturatingAdd(totalAssets64(c), -totalLiabilities64(c)));
}

int32_t bookEquity(const CompanyState& c) {
  int64_t owners = int64_t{c.paidInCapital} + c.retained;
  // While the period is open, its profit is not yet in retained, so it is added from the ledger;
  // in any other stage only paidInCapital and retained count.
  if (periodOpen(c.stage)) owners += netProfit64(c.ledger);
  return clampToInt32(owners);
}

int32_t currentPeriodExpenses(const CompanyState& c) { return clampToInt32(expenses64(c.ledger)); }
int32_t currentPeriodPreTax(const CompanyState& c) { return clampToInt32(preTax64(c.ledger)); }
int32_t currentPeriodNetProfit(const CompanyState& c) { return clampToInt32(netProfit64(c.ledger)); }

}  // namespace qintara
