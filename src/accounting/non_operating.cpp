#include "accounting/non_operating.h"

#include "accounting/balance_sheet.h"
#include "accounting/money.h"
#include "game/stages.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {

namespace {

constexpr const char* kEmergencyLoanLog = "资金链紧张，自动触发高息紧急贷款 %d 万（利率 %d%%/期）";

}  // namespace

void refreshLastHistoryRow(Company& c) {
  if (c.history.empty()) return;
  PeriodHistory& row = c.history.back();
  row.cash = c.cash;
  row.totalAssets = totalAssets(c);
  row.totalLiab = totalLiabilities(c);
  row.equity = equity(c);
  row.netProfit = c.ledger.netProfit;
}

void applyNonOp(Company& c, const Game& game, int32_t amount, std::string_view message) {
  if (amount == 0) return;
  addClamped(c.cash, amount);
  if (amount > 0) {
    addClamped(c.ledger.nonOpIncome, amount);
    addClamped(c.ledger.opCashIn, amount);
  } else {
    addClamped(c.ledger.nonOpExpense, -int64_t{amount});
    addClamped(c.ledger.opCashOut, -int64_t{amount});
  }
  if (periodOpen(c.stage)) {
    // The period is open: settlement carries the ledger's non-operating items
    // into the period's profit.
  } else if (periodSettled(c.stage)) {
    addClamped(c.ledger.netProfit, amount);
    addClamped(c.retained, amount);
    refreshLastHistoryRow(c);
  } else {
    // Outside a period the owners' accounts take the amount directly.
    addClamped(c.retained, amount);
  }
  if (!message.empty()) addLog(c, game, message);
}

void ensureCashForMandatoryOutflow(Company& c, const Game& game, int32_t need) {
  if (need <= c.cash) return;
  // The shortfall of a 32-bit need over a 32-bit cash can exceed 32 bits only
  // when cash is deeply negative; the loan is then capped at the largest
  // principal a record holds and cash stays short by the rest.
  int32_t shortfall = clampToInt32(int64_t{need} - c.cash);
  Loan loan;
  loan.id = issueLoanID(c);
  loan.kind = loanKindCode(LoanKind::kEmergency);
  loan.principal = shortfall;
  loan.ratePct = game.rules.emergencyRatePct;
  loan.startYear = game.year;
  loan.startHalf = game.half;
  loan.dueYear = 0;
  loan.dueHalf = 0;
  loan.periodsRem = 1;
  c.loans.push_back(loan);
  addClamped(c.cash, shortfall);
  addClamped(c.ledger.finCashNet, shortfall);
  addLog(c, game, strf(kEmergencyLoanLog, shortfall, loan.ratePct));
}

}  // namespace qintara
