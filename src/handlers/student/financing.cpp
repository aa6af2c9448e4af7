// Stage 1 financing: opening short and long bank loans, repaying loans early
// and discounting the oldest receivable.
#include <algorithm>
#include <optional>
#include <vector>

#include "accounting/balance_sheet.h"
#include "handlers/student/actions.h"
#include "handlers/student/bookings.h"
#include "rules/fixed_terms.h"
#include "base/text.h"

namespace qintara {
namespace {

// Cap on a single new loan, in 万.
constexpr int32_t kMaxLoanAmount = 1000;
// Cap on a single repayment request, in 万.
constexpr int32_t kMaxRepayAmount = 10000;

// The loan term in periods: a short loan runs one year; a long loan the
// requested years within its terms, or the shortest for any other request.
int32_t loanTermPeriods(bool isShort, int32_t termYears, int periodsPerYear) {
  if (isShort) return periodsPerYear;
  // Example: periodsPerYear 2 and a 3-year request within bounds give 6 periods. Out-of-bounds
  // years fall back to the shortest term times 2.
  if (termYears >= kLongLoanShortestYears && termYears <= kLongLoanLongestYears) return termYears * periodsPerYear;
  return kLongLoanShortestYears * periodsPerYear;
}

}  // namespace

Outcome borrowLoan(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  const int32_t n = ctx.request.n;
  const bool isShort = ctx.request.action == "borrow_short";
  // The amount is checked before the kind's limit, so 0 or 1001 never reaches the limit check.
  if (n < 1 || n > kMaxLoanAmount) return Outcome::refuse("请输入 1～1000 万之间的贷款金额");

  const char* label = isShort ? "短期贷款" : "长期贷款";
  const int32_t rate = isShort ? rules.shortRatePct : rules.longRatePct;
  const int32_t term = loanTermPeriods(isShort, ctx.request.term, ctx.periodsPerYear);
  const int64_t existing = isShort ? loanShortTotal(c) : loanLongTotal(c);
  int64_t limit = isShort ? rules.shortLoanLimit : rules.longLoanLimit;
  if (c.creditPenalty) limit /= kCreditPenaltyLimitDivisor;  // rounds toward zero
  // Example: limit 500, existing 300, n 250 gives 500 < 550, refused, and the message offers 200.
  // The offer is negative when the penalty cut the limit below the existing total.
  if (limit < existing + n)
    return Outcome::refuse(strf("%s额度不足！当前上限 %lld万，最多还可贷 %lld万", label,
                                static_cast<long long>(limit), static_cast<long long>(limit - existing)));

  // Borrowing adds to cash and financing cash flow only; the loan is recorded after the books fit.
  Bookings books;
  books.add(c.cash, n).add(c.ledger.finCashNet, n);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  Loan loan;
  loan.id = issueLoanID(c);
  loan.kind = loanKindCode(isShort ? LoanKind::kShort : LoanKind::kLong);
  loan.principal = n;
  loan.ratePct = rate;
  loan.startYear = ctx.game.year;
  loan.startHalf = ctx.game.half;
  loan.dueYear = 0;
  loan.dueHalf = 0;
  loan.periodsRem = term;
  c.loans.push_back(loan);

  // c.cash is read after apply, so the log shows the new balance.
  ctx.log(strf("申请%s %d万（利率 %d%%/期，剩余 %d 期到期），现金增至 %d万", label, n, rate, term, c.cash));
  ctx.audit(ctx.request.action, strf("%s %d万", label, n));
  return Outcome::success(strf("%s +%d万成功", label, n));
}

Outcome repayLoan(ActionContext& ctx) {
  Company& c = ctx.company;
  const int32_t n = ctx.request.n;
  const int32_t loanId = ctx.request.loanId;
  if (n < 1 || n > kMaxRepayAmount) return Outcome::refuse("请输入正确的还款金额");
  // Compared with the requested n, not with what ends up repaid.
  if (c.cash < n) return Outcome::refuse("货币资金不足，无法归还");

  const std::string& action = ctx.request.action;
  std::optional<LoanKind> kind;
  // For repay_loan the kind stays empty and any kind matches.
  if (action == "repay_short") kind = LoanKind::kShort;
  if (action == "repay_long") kind = LoanKind::kLong;
  // Work on a copy so that a refusal leaves the loans as they were. An
  // explicit loan id overrides the kind filter; a negative id selects nothing.
  std::vector<Loan> loans = c.loans;
  int32_t remaining = n;
  int32_t repaid = 0;
  // Pays down the selected loans in stored order until n is used. Example: loans of 100 and 200
  // with n 150 clear the first and leave 150 on the second; repaid is 150.
  for (Loan& loan : loans) {
    if (remaining <= 0) break;
    bool selected = loanId >= 1 ? loan.id == loanId : loanId == 0 && (!kind || loanKindOf(loan) == kind);
    if (!selected || loan.principal <= 0) continue;
    int32_t q = std::min(loan.principal, remaining);
    loan.principal -= q;
    remaining -= q;
    repaid += q;
  }
  // Nothing matched, or every matched loan had no principal left.
  if (repaid == 0) return Outcome::refuse("没有可归还的对应贷款");

  Bookings books;
  books.add(c.cash, -int64_t{repaid}).add(c.ledger.finCashNet, -int64_t{repaid});
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  // Fully repaid loans drop out before the copy replaces the company's loans.
  std::erase_if(loans, [](const Loan& loan) { return loan.principal < 1; });
  c.loans = std::move(loans);

  ctx.log(strf("提前归还贷款本金 %d万", repaid));
  ctx.audit("repay_loan", strf("还款 %d万", repaid));
  return Outcome::success(strf("归还贷款 %d万成功", repaid));
}

Outcome discountReceivable(ActionContext& ctx) {
  Company& c = ctx.company;
  if (c.arItems.empty()) return Outcome::refuse("当前没有可贴现的应收账款");
  // The front item is the one discounted; the rest are untouched.
  const int64_t amount = c.arItems.front().amount;
  // The fee is the percentage rounded half up, and at least 1. Example: amount 75 at 10% gives
  // (750 + 50) / 100 = 8 and 67 received.
  const int64_t fee = std::max<int64_t>((amount * ctx.game.rules.discountFeePct + 50) / 100, 1);
  const int64_t received = amount - fee;

  Bookings books;
  books.add(c.cash, received).add(c.ledger.opCashIn, received).add(c.ledger.discountFee, fee);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  c.arItems.erase(c.arItems.begin());

  const auto a = static_cast<long long>(amount), f = static_cast<long long>(fee), s = static_cast<long long>(received);
  ctx.log(strf("应收账款贴现 %lld万：贴息 %lld万，实收现金 +%lld万", a, f, s));
  ctx.audit("discount_ar", strf("贴现 %lld万", a));
  return Outcome::success(strf("贴现成功，实收现金 +%lld万（贴息 %lld万）", s, f));
}

}  // namespace qintara
