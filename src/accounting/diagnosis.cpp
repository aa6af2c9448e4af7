/*
 * Builds the advice shown after a company's period closes. It checks, in a fixed order, high
 * storage, emergency loans or else heavy financing costs, idle capacity, and the dumping penalty.
 * Only when none of these applies does it add one summary on profit, loss or no sales. A bankrupt
 * company gets the bankruptcy text alone. Figures come from the ledger, the loan totals and line
 * capacity; the rate and year come from the game.
 */
#include "accounting/diagnosis.h"

#include "accounting/balance_sheet.h"
#include "accounting/lines.h"
#include "accounting/money.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {

namespace {

constexpr const char* kBankrupt =
    "企业已触发资不抵债破产保护，请重点复盘负债杠杆与库存积压导致的现金流断裂。";
constexpr const char* kStorage = "本期期末仓储费达 %d 万，存货积压偏高，建议下期以销定产、控制原料与成品备货。";
constexpr const char* kEmergency =
    "本期触发了高息紧急贷款 %d 万（利率 %d%%/期），下期筹资阶段请提前预留刚性现金流。";
constexpr const char* kFinancing =
    "本期财务费用（%d 万）占毛利达 %d%%，资金杠杆偏高，建议适度归还贷款降低利息负担。";
constexpr const char* kIdle = "本期产能利用率仅 %d%%（%d/%d），产线维护费与折旧摊薄不足，请提前备足原料。";
constexpr const char* kDumping =
    "本期存在低于 FIFO 单位成本的倾销报价，下期广告顺位权重将降权 10%，报价前请先核对成本。";
constexpr const char* kProfit = "本期实现盈利（净利润 +%d 万），成本与费用控制稳健，继续保持产销平衡！";
constexpr const char* kLoss = "本期净利润 %d 万，建议对照利润表检查广告费、研发投入与毛利之间的平衡。";
constexpr const char* kNoSales =
    "本期尚未产生销售收入，若处于筹备投产期属正常现象，请确保下期有成品入库参与抢单。";

// Storage above this many 万 is worth a comment.
constexpr int32_t kStorageAlert = 3;
// Financing costs of at least this share of gross profit (percent) are worth a comment.
constexpr int64_t kFinancingAlertPct = 40;
// Idle capacity is not mentioned before this year (the lines are still new).
constexpr int32_t kIdleFromYear = 2;
constexpr size_t kMaxComments = 3;

}  // namespace

std::vector<std::string> diagnosePeriod(const CompanyState& c, const Game& game) {
  // A period counts as closed once the report is done, the stage has reached kStageDone, or the
  // company is bankrupt; otherwise there is no advice.
  if (!c.reportDone && c.stage < kStageDone && !c.bankrupt) return {};
  if (c.bankrupt) return {kBankrupt};

  const PeriodLedger& l = c.ledger;
  std::vector<std::string> out;
  // Strictly above the threshold: storage of 3 is not mentioned, 4 is.
  if (l.storage > kStorageAlert) out.push_back(strf(kStorage, l.storage));

  int32_t emergency = loanEmergencyTotal(c);
  // Emergency loans take precedence, so the emergency and financing comments never appear
  // together.
  if (emergency > 0) {
    out.push_back(strf(kEmergency, emergency, game.rules.emergencyRatePct));
  } else {
    int64_t financing = int64_t{l.interest} + l.discountFee;
    int64_t gross = int64_t{l.revenue} - l.cogs;
    // Compares without dividing, and both positive checks keep gross away from 0. Example:
    // interest 3 plus fees 1 against gross 10 gives 400 >= 400, so the comment shows 40%.
    if (financing > 0 && gross > 0 && 100 * financing >= kFinancingAlertPct * gross)
      out.push_back(strf(kFinancing, clampToInt32(financing), clampToInt32(100 * financing / gross)));
  }

  int32_t capacity = totalCap(c);
  // Capacity counts as idle when less than half is used. Example: 5 of 12 gives 10 < 12, and the
  // comment shows 41% (integer division).
  if (capacity > 0 && 2 * int64_t{c.usedCap} < capacity && game.year >= kIdleFromYear)
    out.push_back(strf(kIdle, clampToInt32(100 * int64_t{c.usedCap} / capacity), c.usedCap, capacity));

  if (c.adPenalty) out.push_back(kDumping);

  // The summary reads the ledger's stored netProfit rather than recomputing it.
  if (out.empty()) {
    if (l.netProfit > 0)
      out.push_back(strf(kProfit, l.netProfit));
    else if (l.revenue != 0)
      out.push_back(strf(kLoss, l.netProfit));
    else
      out.push_back(kNoSales);
  }
  // At most four comments can be pushed, so when all of them fire the dumping comment, pushed
  // last, is the one dropped.
  if (out.size() > kMaxComments) out.resize(kMaxComments);
  return out;
}

}  // namespace qintara
