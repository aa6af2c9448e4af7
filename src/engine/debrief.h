// The class debrief: the figures a teacher reads out at the end of a lesson
// (ranking, equity race, class averages per period, first-time report passes
// per period, the report items most often wrong) and a few plain sentences
// built from them. Made in two steps so the state lock is held only while
// the game is read: gatherDebrief copies the few figures it needs, and
// computeDebrief works on the copy without the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/equity_race.h"
#include "base/json.h"
#include "game/records.h"

namespace qintara {

// Where a registered company stands now: one row of the ranking.
struct DebriefStanding {
  int32_t id = 0;
  std::string name;
  bool isAi = false;
  bool bankrupt = false;
  int32_t score = 0;
  int32_t equity = 0;
  double reportAcc = 0;  // first-time passes of the closed reports, percent, 1 decimal
  int32_t taxFines = 0;
};

// What the debrief needs of one registered company.
struct DebriefCompany {
  DebriefStanding standing;
  std::vector<PeriodHistory> history;
  std::vector<ReportCheck> checks;
};

struct DebriefInput {
  std::string classId;
  std::string className;
  std::string periodLabel;
  Rules rules;
  EquityRace race;
  std::vector<DebriefCompany> companies;  // registered ones, in company-list order
};

// One period played. The averages count the students' companies (AI rivals
// left out) that have a row for the period, rounded half away from zero;
// the first-time passes count the companies whose report was checked in it.
struct DebriefPeriod {
  std::string label;
  int32_t companies = 0;
  std::optional<int32_t> avgRevenue{};    // null when no company counts
  std::optional<int32_t> avgNetProfit{};
  int32_t reported = 0;                 // companies with a report check in the period
  int32_t firstPassed = 0;              // of them, those whose first check passed
  std::optional<int32_t> firstPassPct{};  // whole percent; null when none reported
};

// A report item that was wrong at least once.
struct DebriefItem {
  std::string key;
  std::string name;
  int32_t wrong = 0;
  int32_t checked = 0;  // submissions that compared the item
  int32_t pct = 0;      // wrong of checked, whole percent
};

struct Debrief {
  std::string classId;
  std::string className;
  std::string date;
  std::string periodLabel;
  std::vector<DebriefStanding> ranking;  // by equity, highest first; equal equity keeps company-list order
  EquityRace race;
  std::vector<DebriefPeriod> periods;   // oldest first
  std::vector<DebriefItem> items;       // most often wrong first
  std::vector<std::string> sentences;
};

void to_json(Json& j, const Debrief& d);

// Copies only what the debrief needs.
DebriefInput gatherDebrief(const Game& game);
// Needs no lock. `date` is the local date shown on the page.
Debrief computeDebrief(const DebriefInput& input, std::string date);

}  // namespace qintara
