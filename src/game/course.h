// What a class keeps of a whole course beside the game in play: the lessons
// it was taught in, its timeline, the peer ratings inside companies and the
// weights of the grade book. Stored in the class file (Game) and omitted
// there while empty, so the files of classes that never used them read back
// byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/stages.h"

namespace qintara {

// One lesson: a calendar day on which the class played or its students were
// online.
struct Lesson {
  std::string date;                  // local date, "2026-03-05"
  std::vector<std::string> periods;  // period labels played that day, in order
  std::vector<std::string> present;  // students online that day (attendanceKey)

  bool operator==(const Lesson&) const = default;
};

// One line of the class's timeline: a period, a market, a teacher command.
struct ClassEvent {
  std::string at;    // local date and time, "2026-03-05 10:15:30"
  std::string text;  // what happened

  bool operator==(const ClassEvent&) const = default;
};

// One member's rating of a team mate, by their seats in the company.
struct PeerRating {
  int32_t companyId = 0;
  Role rater = Role::kNone;  // seat of the member who rated, written as its text form
  Role rated = Role::kNone;  // seat of the team mate rated
  int32_t stars = 0;  // 1 to 5

  bool operator==(const PeerRating&) const = default;
};

inline constexpr int32_t kMinStars = 1;
inline constexpr int32_t kMaxStars = 5;

// Percent weights of the grade book's overall grade. All zero (a class that
// never set them) means the defaults.
struct GradeWeights {
  int32_t score = 0;       // the company's composite score
  int32_t report = 0;      // the student's first-time report passes
  int32_t ops = 0;         // the student's operations against the busiest student
  int32_t peer = 0;        // the mean peer rating
  int32_t attendance = 0;  // lessons attended of the lessons held

  bool operator==(const GradeWeights&) const = default;
};

inline constexpr GradeWeights kDefaultGradeWeights{40, 20, 15, 15, 10};

// The weights in force: the class's own, or the defaults while it has none.
inline GradeWeights weightsInForce(const GradeWeights& stored) {
  return stored == GradeWeights{} ? kDefaultGradeWeights : stored;
}

// The kinds of student operations a member's count is split into: the stage
// whose work they are (market actions count as marketing).
enum class OperationKind { kFinance, kProduction, kMarketing, kReport };

struct OperationKindInfo {
  OperationKind kind;
  const char* code;   // key in Member opsByKind
  const char* label;  // column title of the grade book
};

inline constexpr std::array<OperationKindInfo, 4> kOperationKinds{{
    {OperationKind::kFinance, "finance", "筹资操作"},
    {OperationKind::kProduction, "production", "产研购操作"},
    {OperationKind::kMarketing, "marketing", "营销操作"},
    {OperationKind::kReport, "report", "财报操作"},
}};

inline const char* operationKindCode(OperationKind kind) { return kOperationKinds[static_cast<size_t>(kind)].code; }

}  // namespace qintara
