/*
 * Records attendance per calendar day. noteLesson gathers the keys of online students, opens a
 * lesson for a new date and adds keys and the period label without duplicates. carryCourse copies
 * these records to a replacing game.
 */
#include "engine/lessons.h"

#include <algorithm>

#include "game/journal.h"

namespace qintara {

std::string attendanceKey(const CompanyState& company, const Member& member) {
  if (!member.studentId.empty()) return member.studentId;
  return member.name + "@" + company.name;
}

bool noteLesson(Game& game, std::string_view date, const std::unordered_set<std::string>& onlineTokens) {
  std::vector<std::string> present;
  for (const Company& c : game.companies) {
    if (c.isAi) continue;
    for (const auto& [seat, m] : c.members)
      if (!m.token.empty() && onlineTokens.count(m.token)) present.push_back(attendanceKey(c, m));
  }
  const bool playing = game.year > 0;
  // Only the last lesson is compared, so a date counts as today only when it is the most recent
  // lesson's date; dates are compared as strings.
  const bool isToday = !game.lessons.empty() && game.lessons.back().date == date;
  // A new day with no one online adds nothing, but an existing lesson still gets the period label
  // even when no one is online.
  if (!isToday && present.empty()) return false;
  if (!isToday) game.lessons.push_back(Lesson{std::string(date), {}, {}});
  Lesson& lesson = game.lessons.back();
  bool changed = !isToday;
  for (std::string& key : present) {
    // A student already present at this lesson is not listed twice.
    if (std::find(lesson.present.begin(), lesson.present.end(), key) != lesson.present.end()) continue;
    lesson.present.push_back(std::move(key));
    changed = true;
  }
  if (playing) {
    std::string label = periodLabel(game);
    // Only the last label is compared, so returning to a period listed earlier in the day adds it
    // again.
    if (lesson.periods.empty() || lesson.periods.back() != label) {
      lesson.periods.push_back(std::move(label));
      changed = true;
    }
  }
  return changed;
}

void carryCourse(const Game& from, Game& to) {
  to.lessons = from.lessons;
  to.timeline = from.timeline;
  to.gradeWeights = from.gradeWeights;
}

}  // namespace qintara
