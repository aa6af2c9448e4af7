// The record of a company's report checks: which of the eight report items
// each submission got wrong, and what the verifier decided. Every submission
// is one check, the first-period warning included; an item wrong in a
// submission counts once for it, and the three balance-sheet items count only
// in the submissions that were compared at a year end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/records.h"

namespace qintara {

enum class ReportItem { revenue, cogs, expenses, nonOp, netProfit, totalAssets, totalLiab, equity };
inline constexpr size_t kReportItemCount = 8;

struct ReportItemInfo {
  ReportItem item;
  const char* key;   // as stored in ReportCheck::wrong
  const char* name;  // as shown to the teacher
  bool yearEndOnly;  // compared only in the last period of a year
};

// The eight items in the order of the report form.
const std::array<ReportItemInfo, kReportItemCount>& reportItems();
const ReportItemInfo& reportItemInfo(ReportItem item);
std::optional<ReportItem> reportItemByKey(std::string_view key);

enum class ReportVerdict { pass, warning, fine };

// The verdict a stored check names, if it names one.
std::optional<ReportVerdict> verdictOf(const ReportCheck& check);

// Appends one check of the current period to the company's record, with the
// seat and name of the member who filed the report.
void recordReportCheck(Company& c, const Game& game, ReportVerdict verdict, int32_t fine,
                       const std::vector<ReportItem>& wrong, Role seat, std::string_view actor);

// How often one item was compared and how often it was wrong.
struct ReportItemTally {
  int32_t checked = 0;
  int32_t wrong = 0;
};

struct ReportRecord {
  int32_t checks = 0;
  int32_t passes = 0;
  int32_t warnings = 0;
  int32_t fines = 0;
  std::array<ReportItemTally, kReportItemCount> items{};  // in reportItems() order
};

// Adds the checks to the tally. A check is a year-end one when its half is
// the last of the year under the rules; keys that name no item are skipped.
void tallyReportChecks(ReportRecord& record, const std::vector<ReportCheck>& checks, const Rules& rules);

}  // namespace qintara
