// Period labels and the three bounded journals: a company's business log and
// audit trail, and the class news feed. All called with the state lock held.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

inline constexpr size_t kLogCap = 200;
inline constexpr size_t kAuditCap = 300;
inline constexpr size_t kNewsCap = 50;
// A course of twenty lessons with a few dozen teacher commands each.
inline constexpr size_t kTimelineCap = 2000;

// The rules' periodsPerYear when it is 1, 2 or 4; any other value counts as 1.
int32_t effectivePeriodsPerYear(const Rules& rules);
// "筹备期", "第3年", "第2年 Q3", "第1年 上半年(H1)" ...
std::string periodLabelFor(int year, int half, int periodsPerYear);
// The game's current period label.
std::string periodLabel(const Game& game);
// "[<label>] ": the prefix of every company log line.
std::string periodPrefix(const Game& game);

void addLog(Company& company, const Game& game, std::string_view sentence);
void addAudit(Company& company, const Game& game, const Clock& clock, std::string_view role,
              std::string_view actor, std::string_view action, std::string_view detail);
void addNews(Game& game, const Clock& clock, std::string_view sentence);
// A line of the class timeline, stamped with the local date and time.
void addTimeline(Game& game, const Clock& clock, std::string_view text);

}  // namespace qintara
