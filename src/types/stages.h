// Stage numbers of a company within a period, the enumerated string values and
// their display texts.
#pragma once

#include <string>

namespace qintara {

enum Stage : int {
  kStageUnregistered = 0,
  kStageFinancing = 1,
  kStageProduction = 2,
  kStageMarketing = 3,
  kStageReporting = 4,
  kStageDone = 5,
};

// Label of a stage number; empty for numbers outside 0 to 5.
const char* stageLabel(int stage);

// Title of a board role ("CEO" -> "董事兼总经理"); empty for unknown roles.
const char* roleTitle(const std::string& role);

inline constexpr const char* kRoles[] = {"CEO", "CFO", "CMO"};

}  // namespace qintara
