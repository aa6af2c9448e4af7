/*
 * Builds the period labels of the game's calendar and appends entries to four bounded journals:
 * the company log, the company audit trail, the class news and the class timeline. Each add
 * function pushes the new entry at the end and then trims from the front, so every journal keeps
 * only its newest entries up to its cap.
 */
#include "game/journal.h"

#include "base/text.h"

namespace qintara {
namespace {

void keepLast(std::vector<std::string>& list, size_t cap) {
  // Drops the oldest entries from the front. For example, 53 news lines with a cap of 50 lose
  // their first 3.
  if (list.size() > cap) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(cap));
}

}  // namespace

int32_t effectivePeriodsPerYear(const Rules& rules) {
  const int32_t p = rules.periodsPerYear;
  // For example, a rule of 3 periods, or 0, is counted as 1.
  return p == 1 || p == 2 || p == 4 ? p : 1;
}

std::string periodLabelFor(int year, int half, int periodsPerYear) {
  // Year 0 is the preparation label whatever the calendar, since `half` is 0 there.
  if (year == 0) return "筹备期";
  if (periodsPerYear == 1) return strf("第%d年", year);
  // With four periods, `half` is the quarter number, so half 3 gives "Q3".
  if (periodsPerYear == 4) return strf("第%d年 Q%d", year, half);
  if (half == 2) return strf("第%d年 下半年(H2)", year);
  return strf("第%d年 上半年(H1)", year);
}

std::string periodLabel(const Game& game) {
  // A non-positive periodsPerYear is read as one period a year.
  int perYear = game.rules.periodsPerYear <= 0 ? 1 : game.rules.periodsPerYear;
  return periodLabelFor(game.year, game.half, perYear);
}

std::string periodPrefix(const Game& game) { return "[" + periodLabel(game) + "] "; }

void addLog(Company& company, const Game& game, std::string_view sentence) {
  company.log.push_back(periodPrefix(game).append(sentence));
  // Trimming runs after the push, so the line just added always stays.
  company.log.keepLast(kLogCap);
}

void addAudit(Company& company, const Game& game, const Clock& clock, std::string_view role,
              std::string_view actor, std::string_view action, std::string_view detail) {
  AuditEntry entry;
  entry.at = clock.localClock();
  entry.period = "[" + periodLabel(game) + "]";
  entry.role = role;
  entry.actor = actor;
  entry.action = action;
  entry.detail = detail;
  company.audit.push_back(std::move(entry));
  company.audit.keepLast(kAuditCap);
}

void addNews(Game& game, const Clock& clock, std::string_view sentence) {
  game.news.push_back(clock.localHourMin().append(" ").append(sentence));
  keepLast(game.news, kNewsCap);
}

void addTimeline(Game& game, const Clock& clock, std::string_view text) {
  game.timeline.push_back(ClassEvent{clock.localDateTime(), std::string(text)});
  game.timeline.keepLast(kTimelineCap);
}

}  // namespace qintara
