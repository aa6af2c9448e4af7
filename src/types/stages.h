// Stage numbers of a company within a period, the enumerated string values and
// their display texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qintara {

enum Stage : int {
  kStageUnregistered = 0,
  kStageFinancing = 1,
  kStageProduction = 2,
  kStageMarketing = 3,
  kStageReporting = 4,
  kStageDone = 5,
};

// Stages 1 to 3: the period's profit is not struck yet.
inline bool periodOpen(int stage) { return stage >= kStageFinancing && stage <= kStageMarketing; }
// Stages 4 and 5: settlement has struck the period's profit.
inline bool periodSettled(int stage) { return stage == kStageReporting || stage == kStageDone; }

// Label of a stage number; empty for numbers outside 0 to 5.
const char* stageLabel(int stage);

// Title of a board role ("CEO" -> "董事兼总经理"); empty for unknown roles.
const char* roleTitle(const std::string& role);

inline constexpr const char* kRoles[] = {"CEO", "CFO", "CMO"};

// The market of the current period: none open yet, the contract draft, the
// free bidding, settled. kNone is the empty text of a game record never set
// (a default Game, such as the empty games of the teacher view's slot list);
// it matches none of the others.
enum class MarketPhase : uint8_t { kNone, kIdle, kDraft, kBidding, kClosed };

// The text form in files and payloads: "", "idle", "draft", "bidding", "closed".
const char* marketPhaseCode(MarketPhase phase);
// The phase of a text form; any other text (only a hand-edited file holds
// one) reads as kNone.
MarketPhase marketPhaseOf(std::string_view code);

}  // namespace qintara
