// The class leaderboard: one row per registered company, richest first. It is
// the only view of other companies that a student receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "game/records.h"

namespace qintara {

struct BoardItem {
  int32_t id = 0;
  std::string name;
  CompanyMode mode = CompanyMode::kNone;
  bool isAi = false;
  bool bankrupt = false;
  int32_t stage = 0;
  int32_t adSpend = 0;  // 0 while the market is idle, and for a company sitting the period out
  int32_t equity = 0;
  int32_t score = 0;
};

void to_json(Json& j, const BoardItem& b);

// Registered companies (bankrupt and AI ones included) by equity, highest
// first; equal equity keeps company-list order. Scores use the equity range
// passed in.
std::vector<BoardItem> buildBoard(const Game& game, int32_t highestEquity, int32_t lowestEquity);

}  // namespace qintara
