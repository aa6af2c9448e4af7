// Stage 4 report verification: the team's figures are compared with the books;
// a matching report earns a reward, a wrong one a one-time warning in the
// class's first period or a fine. The books keep their own figures either way.
#include <string>
#include <vector>

#include "accounting/balance_sheet.h"
#include "accounting/money.h"
#include "accounting/non_operating.h"
#include "engine/report_record.h"
#include "handlers/student/actions.h"
#include "rules/fixed_terms.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

// Prefixes of the fine message, chosen by `serious` in submitReport: the first for a serious
// mismatch, the second for an ordinary one.
constexpr const char* kSeriousLabel = "【税务稽查偷漏税/严重不平重罚】";
constexpr const char* kOrdinaryLabel = "【税务一般核算误差罚款】";

// One wrong report group: `item` names the account for the first-period warning, and `detail`
// states the book figure for the fine message.
struct Mismatch {
  std::string item;
  std::string detail;
};

// Joins the chosen field of every mismatch, with the separator only between entries, so an empty
// list gives "". Items A and B joined with "、" give "A、B".
std::string join(const std::vector<Mismatch>& list, std::string Mismatch::*field, const char* separator) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += separator;
    out += list[i].*field;
  }
  return out;
}

// Once the period's profit is struck, its history row follows the books.
void refreshHistoryRow(Company& c) {
  // With no history row yet there is nothing to bring in line with the books.
  if (c.history.empty()) return;
  PeriodHistory& row = c.history.back();
  row.cash = c.cash;
  row.totalAssets = totalAssets(c);
  row.equity = equity(c);
  row.netProfit = c.ledger.netProfit;
}

// Closes the company's period with the verdict.
void closeReport(Company& c) {
  // Marks the report done, so the reportDone check at the start of submitReport refuses any later
  // submission this period.
  c.reportDone = true;
  addClamped(c.reportTotalCnt, 1);
  c.stage = kStageDone;
}

}  // namespace

Outcome submitReport(ActionContext& ctx) {
  Game& game = ctx.game;
  Company& c = ctx.company;
  const ActionRequest& r = ctx.request;
  // Reward and fine are each booked at most once per period, because a closed report is never
  // checked again.
  if (c.reportDone) return Outcome::refuse("本期财务报表已核验入账");

  const PeriodLedger& l = c.ledger;
  const int32_t expenses = currentPeriodExpenses(c);
  // Summed in 64 bits so that three 32-bit ledger values cannot overflow before the comparison.
  // For example, income 5, gain 3 and expense 10 give -2.
  const int64_t nonOp = int64_t{l.nonOpIncome} + l.disposalGain - l.nonOpExpense;
  const int32_t assets = totalAssets(c), liabilities = totalLiabilities(c), ownEquity = bookEquity(c);
  // Balance-sheet figures are checked only in the last period of the year, when `half` equals the
  // periods per year.
  const bool yearEnd = game.half == ctx.periodsPerYear;

  // Each item the team got wrong, for the class's record of report errors.
  std::vector<ReportItem> wrongItems;
  // Adds the item to wrongItems and returns whether it is wrong, comparing the 32-bit reported
  // value with the book value in 64 bits.
  auto compare = [&wrongItems](ReportItem item, int64_t reported, int64_t books) {
    if (reported != books) wrongItems.push_back(item);
    return reported != books;
  };
  const bool revenueWrong = compare(ReportItem::revenue, r.repRev, l.revenue);
  const bool cogsWrong = compare(ReportItem::cogs, r.repCogs, l.cogs);
  const bool expensesWrong = compare(ReportItem::expenses, r.repExp, expenses);
  const bool nonOpWrong = compare(ReportItem::nonOp, r.repNonOp, nonOp);
  const bool profitWrong = compare(ReportItem::netProfit, r.repProfit, l.netProfit);
  // The three balance-sheet items are ORed into one flag and give one message entry, but each
  // wrong item is still recorded on its own in wrongItems.
  bool balanceWrong = false;
  if (yearEnd) {
    balanceWrong |= compare(ReportItem::totalAssets, r.repAssets, assets);
    balanceWrong |= compare(ReportItem::totalLiab, r.repLiab, liabilities);
    balanceWrong |= compare(ReportItem::equity, r.repEquity, ownEquity);
  }

  std::vector<Mismatch> wrong;
  if (revenueWrong) wrong.push_back({"营业收入", strf("营业收入应为 %d万", l.revenue)});
  if (cogsWrong) wrong.push_back({"营业成本", strf("营业成本(FIFO历史成本)应为 %d万", l.cogs)});
  if (expensesWrong) wrong.push_back({"期间费用/研发折旧合计", strf("期间费用合计应为 %d万", expenses)});
  if (nonOpWrong)
    wrong.push_back({"资产处置及营业外净收支", strf("营业外及处置净额应为 %+lld万", static_cast<long long>(nonOp))});
  if (profitWrong) wrong.push_back({"税后净利润", strf("税后净利润应为 %d万（所得税 %d万）", l.netProfit, l.tax)});
  if (balanceWrong)
    wrong.push_back({"年报资产负债表(资产/负债/所有者权益)",
                     strf("总资产应为 %d万，总负债应为 %d万，所有者权益(实收资本%d+未分配利润%d)应为 %d万", assets,
                          liabilities, c.paidInCapital, c.retained, ownEquity)});

  if (wrong.empty()) {
    // Only a pass with no earlier first-period warning counts toward reportPassCnt.
    const bool firstTry = c.reportRetries == 0;
    recordReportCheck(c, game, ReportVerdict::pass, 0, wrongItems, ctx.seat, ctx.actor);
    closeReport(c);
    if (firstTry) addClamped(c.reportPassCnt, 1);
    // The reward is booked before refreshHistoryRow, so the period's history row includes it.
    applyNonOp(c, game, kReportReward,
               strf("财务报表账实相符，通过税务核验！获得财务规范奖励 +%d万（计入营业外收入）", kReportReward));
    refreshHistoryRow(c);
    addNews(game, ctx.clock, strf("「%s」财务编报一次平账通过，获评财务规范企业", c.name.c_str()));
    ctx.audit("submit_report", strf("平账通过(+%d万)", kReportReward));
    return Outcome::success(strf("账实相符，审计与税务核验通过！（规范奖励 +%d万，已计入营业外收入）", kReportReward));
  }

  // The warning is given only in year 1, half 1, and only once, because reportRetries becomes 1.
  // Nothing is booked and the report stays open, so the team can resubmit. A second wrong report
  // falls through to the fine.
  if (game.year == 1 && game.half == 1 && c.reportRetries == 0) {
    c.reportRetries = 1;
    recordReportCheck(c, game, ReportVerdict::warning, 0, wrongItems, ctx.seat, ctx.actor);
    std::string msg = strf("【首违不罚提示】以下科目核算有误：%s。请结合经营流水重新核对后再提交（本次免予罚款）。",
                           join(wrong, &Mismatch::item, "、").c_str());
    ctx.log(msg);
    ctx.audit("submit_report", "首违不罚重填");
    return Outcome::refuse(msg);
  }

  // Serious means a wrong balance sheet, revenue reported below the books, or cost reported above
  // them. For example, reporting 90 against book revenue of 100 is serious. Any other mismatch is
  // ordinary.
  const bool serious = balanceWrong || r.repRev < l.revenue || r.repCogs > l.cogs;
  const int32_t fine = serious ? kReportSeriousFine : kReportFine;
  const char* label = serious ? kSeriousLabel : kOrdinaryLabel;
  if (serious) c.creditPenalty = true;
  recordReportCheck(c, game, ReportVerdict::fine, fine, wrongItems, ctx.seat, ctx.actor);
  const std::string details = join(wrong, &Mismatch::detail, "；");
  ensureCashForMandatoryOutflow(c, game, fine);
  // The fine is booked as a negative non-operating amount, and the booking text carries the
  // details of every mismatch.
  applyNonOp(c, game, -fine, strf("%s 扣除罚款 %d万（计入营业外支出）。核验明细：%s", label, fine, details.c_str()));
  addClamped(c.taxFines, fine);
  closeReport(c);
  // This runs after the fine is booked, so the history row shows the cash and profit after the
  // fine.
  refreshHistoryRow(c);
  addNews(game, ctx.clock, strf("【税务通报】「%s」报表账实不符，罚款 %d万", c.name.c_str(), fine));
  ctx.audit("submit_report", strf("罚款 %d万", fine));
  // The reply is a refusal even though the report is closed and the fine has changed the game.
  return Outcome::refuse(strf("%s 罚款 %d万！%s（系统已强制修正入账）", label, fine, details.c_str()));
}

}  // namespace qintara
