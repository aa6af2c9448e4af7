// The class leaderboard: one row per registered company, richest first. It is
// the only view of other companies that a student receives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sse/view_text.h"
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

  bool operator==(const BoardItem&) const = default;
};

void to_json(Json& j, const BoardItem& b);

// Registered companies (bankrupt and AI ones included) by equity, highest
// first; equal equity keeps company-list order. Scores use the equity range
// passed in.
std::vector<BoardItem> buildBoard(const Game& game, int32_t highestEquity, int32_t lowestEquity);

// The key of a student's board patch: {"from":version,"to":version,
// "rows":[rows],"order":[ids]}: a new company's whole row, of a changed row
// its "id" and the fields that changed; "order" only when the sequence of
// ids changed. The page applies it only to the board of version "from"; any
// other board it holds is replaced by the whole one.
inline constexpr std::string_view kBoardPatchKey = "$board";

// The board as the students receive it: published at most once a second (the
// console and the screen show every change), each publication a version
// whose "board" key carries the patch from the version before. A stream that
// holds an older board, or none, gets the whole key (sse/written_keys.h).
// In a large class acting all at once nearly every row changes each second:
// the publications are then spaced so that the patches to all student
// streams take about kBytesPerSecond, a sixth of a 100 Mbit classroom link,
// and come at least every kLongestInterval.
class StudentBoard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::seconds(1);
  static constexpr Clock::duration kLongestInterval = std::chrono::seconds(5);
  static constexpr uint64_t kBytesPerSecond = 2'000'000;

  // Publishes `current` when nothing was published yet, or when it differs
  // from the published board and the last publication is kInterval old;
  // otherwise holds it back. The published "board" key.
  const KeyTextRef& publish(const std::vector<BoardItem>& current, Clock::time_point now);
  // Whether a board was held back and its time has come: a tick is due
  // even when nothing else changed.
  bool due(Clock::time_point now) const { return heldBack_ && now - publishedAt_ >= interval_; }
  // After publish(): spaces the next publication by what the patch just
  // published costs `streams` student streams (compressed, as browsers
  // take it).
  void pace(size_t streams);
  // No student is served: nothing is held back for anyone.
  void release() { heldBack_ = false; }
  uint64_t version() const { return version_; }

 private:
  std::vector<BoardItem> rows_;
  uint64_t version_ = 0;  // 0: nothing published
  KeyTextRef key_;
  KeyTextRef unpacedPatch_;  // the patch published and not yet paced
  Clock::duration interval_ = kInterval;
  Clock::time_point publishedAt_{};
  bool heldBack_ = false;
};

}  // namespace qintara
