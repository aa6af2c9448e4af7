/*
 * Maps report items and verdicts to their stored string keys, records one report check on the
 * company per call, and tallies stored checks into a ReportRecord. Checks keep verdicts and wrong
 * items as strings, so reading them back goes through verdictOf and reportItemByKey. Strings that
 * match no key are ignored rather than counted.
 */
#include "engine/report_record.h"

#include <utility>

#include "accounting/money.h"
#include "engine/engine_common.h"
#include "game/journal.h"

namespace qintara {
namespace {

// reportItemInfo indexes this array by the enum's value, so entries must stay in ReportItem order;
// the last field marks items checked only at year end.
constexpr std::array<ReportItemInfo, kReportItemCount> kItems{{
    {ReportItem::revenue, "revenue", "营业收入", false},
    {ReportItem::cogs, "cogs", "营业成本", false},
    {ReportItem::expenses, "expenses", "期间费用", false},
    {ReportItem::nonOp, "nonOp", "营业外及处置净额", false},
    {ReportItem::netProfit, "netProfit", "税后净利润", false},
    {ReportItem::totalAssets, "totalAssets", "总资产", true},
    {ReportItem::totalLiab, "totalLiab", "总负债", true},
    {ReportItem::equity, "equity", "所有者权益", true},
}};

// The verdicts as stored in ReportCheck::outcome.
constexpr std::pair<ReportVerdict, const char*> kVerdicts[] = {
    {ReportVerdict::pass, "pass"},
    {ReportVerdict::warning, "warning"},
    {ReportVerdict::fine, "fine"},
};

const char* outcomeKey(ReportVerdict verdict) {
  for (const auto& [v, key] : kVerdicts)
    if (v == verdict) return key;
  // A verdict not in the table is stored as an empty outcome, which verdictOf reads back as no
  // verdict.
  return "";
}

}  // namespace

std::optional<ReportVerdict> verdictOf(const ReportCheck& check) {
  for (const auto& [v, key] : kVerdicts)
    if (check.outcome == key) return v;
  return std::nullopt;
}

const std::array<ReportItemInfo, kReportItemCount>& reportItems() { return kItems; }

const ReportItemInfo& reportItemInfo(ReportItem item) { return kItems[static_cast<size_t>(item)]; }

std::optional<ReportItem> reportItemByKey(std::string_view key) {
  for (const ReportItemInfo& info : kItems)
    if (key == info.key) return info.item;
  return std::nullopt;
}

void recordReportCheck(Company& c, const Game& game, ReportVerdict verdict, int32_t fine,
                       const std::vector<ReportItem>& wrong, Role seat, std::string_view actor) {
  ReportCheck check;
  check.year = game.year;
  check.half = game.half;
  check.outcome = outcomeKey(verdict);
  check.fine = fine;
  for (ReportItem item : wrong) check.wrong.push_back(reportItemInfo(item).key);
  check.seat = seat;
  check.actor = actor;
  c.reportChecks.push_back(std::move(check));
}

void tallyReportChecks(ReportRecord& record, const std::vector<ReportCheck>& checks, const Rules& rules) {
  // The year's last half under the rules is the year-end period, when the balance-sheet items
  // count.
  const int32_t lastHalf = effectivePeriodsPerYear(rules);
  for (const ReportCheck& check : checks) {
    addClamped(record.checks, 1);
    // A check whose outcome matches no verdict still counts in checks, but in none of passes,
    // warnings or fines.
    const auto verdict = verdictOf(check);
    if (verdict == ReportVerdict::pass) addClamped(record.passes, 1);
    if (verdict == ReportVerdict::warning) addClamped(record.warnings, 1);
    if (verdict == ReportVerdict::fine) addClamped(record.fines, 1);
    const bool yearEnd = check.half == lastHalf;
    std::array<bool, kReportItemCount> wrong{};
    for (const std::string& key : check.wrong)
      if (auto item = reportItemByKey(key)) wrong[static_cast<size_t>(*item)] = true;
    for (size_t i = 0; i < kReportItemCount; ++i) {
      // Year-end-only items are neither checked nor wrong outside year end; e.g. with two periods
      // a year, a half-1 check counts only the five items that are not year-end only.
      if (kItems[i].yearEndOnly && !yearEnd) continue;
      addClamped(record.items[i].checked, 1);
      if (wrong[i]) addClamped(record.items[i].wrong, 1);
    }
  }
}

}  // namespace qintara
