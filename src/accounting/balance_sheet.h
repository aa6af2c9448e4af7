// The balance sheet and the open period's profit, derived on demand from a
// company's record. Nothing is cached; every figure is recomputed from the
// record, in 64 bits, and returned clamped to 32 bits.
#pragma once

#include <cstdint>
#include <optional>

#include "game/records.h"

namespace qintara {

enum class LoanKind : uint8_t { kShort, kLong, kEmergency };

// The text form in a Loan's kind: "short", "long", "emergency".
const char* loanKindCode(LoanKind kind);
// The kind of the loan; nothing for any other text (such a loan is no
// liability).
std::optional<LoanKind> loanKindOf(const Loan& loan);

// Raises nextLoanId by 1 and returns it as the id of a new loan. At INT32_MAX
// it stays there (the id repeats) rather than wrapping.
int32_t issueLoanID(Company& c);

// Sum of qty x unitCost over all twelve layer lists, transit and work in
// progress included.
int32_t inventoryValue(const CompanyState& c);
// Sum of the receivables.
int32_t totalAR(const CompanyState& c);
// Book value of the lines (each at least 0) plus an owned factory's (at least 0).
int32_t fixedAssetNet(const CompanyState& c);
// inventoryValue + totalAR + cash + fixedAssetNet.
int32_t totalAssets(const CompanyState& c);

// Principal of the short, long and emergency loans.
int32_t loanShortTotal(const CompanyState& c);
int32_t loanLongTotal(const CompanyState& c);
int32_t loanEmergencyTotal(const CompanyState& c);
// Short + long + emergency loans.
int32_t totalLiabilities(const CompanyState& c);

// totalAssets - totalLiabilities: the figure scores, boards and views use.
int32_t equity(const CompanyState& c);
// paidInCapital + retained, plus the open period's net profit in stages 1 to 3:
// the figure the report check uses.
int32_t bookEquity(const CompanyState& c);

// The ledger's period expenses: R&D and ISO, market development, advertising,
// fixed costs and maintenance, factory rent, storage, interest, discount fees
// and depreciation.
int32_t currentPeriodExpenses(const CompanyState& c);
// revenue - cogs - expenses + disposal gain + non-operating income - expense.
int32_t currentPeriodPreTax(const CompanyState& c);
// currentPeriodPreTax - the ledger's tax.
int32_t currentPeriodNetProfit(const CompanyState& c);

}  // namespace qintara
