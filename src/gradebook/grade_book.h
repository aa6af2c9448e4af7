// The grade book of a course: one row per student with the overall grade,
// the companies period by period, every report check and the class timeline.
// Made in two steps so the state lock is held only while the game is copied:
// gatherGradeBook takes what it needs, computeGradeBook works on the copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/course.h"
#include "base/json.h"
#include "game/records.h"

namespace qintara {

struct GradeBookInput {
  std::string classId;
  std::string className;
  int32_t year = 0;
  int32_t half = 0;
  Rules rules;
  GradeWeights weights;  // in force
  std::vector<CompanyState> companies;  // registered ones, in company-list order
  std::vector<PeerRating> peerRatings;
  std::vector<Lesson> lessons;
  std::vector<ClassEvent> timeline;
};

GradeBookInput gatherGradeBook(const Game& game);

inline constexpr size_t kOperationKindCount = kOperationKinds.size();

// One student: a seated member of a registered company that is not an AI.
struct GradeStudent {
  std::string studentId;
  std::string name;
  std::string company;
  std::string roleTitle;  // "董事兼总经理" ...
  int32_t score = 0;      // the company's composite score
  int32_t rank = 0;       // the company's rank by equity
  int32_t reportsFiled = 0;               // periods whose first report this student filed
  std::optional<double> reportPassRate;   // of those, passed at once (0 to 1); none when none filed
  std::optional<int32_t> reportFines;     // 万 fined on the reports this student filed; none when none
  int32_t ops = 0;
  std::array<int32_t, kOperationKindCount> opsByKind{};  // in kOperationKinds order
  std::optional<double> peerMean;  // mean stars received; none when nobody rated
  int32_t peerCount = 0;           // team mates who rated
  int32_t attended = 0;            // lessons attended
  std::vector<bool> present;       // by lesson
  std::optional<double> grade;     // the overall grade, 1 decimal; none when no part counts
};

// One company in one settled period.
struct GradeCompanyPeriod {
  std::string company;
  std::string period;  // period label, "第2年"
  int32_t equity = 0;
  int32_t revenue = 0;
  int32_t netProfit = 0;
  int32_t score = 0;
  int32_t rank = 0;                 // by equity among the companies of the period
  std::optional<bool> firstPassed;  // the period's report passed at the first try; none before a check
};

// The checked items of a report, as the verifier names them to students.
inline constexpr size_t kCheckedItemCount = 6;
extern const std::array<const char*, kCheckedItemCount> kCheckedItemNames;

// One submitted report.
struct GradeReport {
  std::string company;
  std::string student;  // who filed it; empty in classes from before this was kept
  std::string period;
  std::array<std::optional<bool>, kCheckedItemCount> right{};  // none: not compared (balance sheet before year end)
  int32_t fine = 0;
};

struct GradeBook {
  std::string classId;
  std::string className;
  std::string periodLabel;
  GradeWeights weights;
  std::vector<std::string> lessonDates;
  int32_t opsMax = 0;  // the most operations of one student
  std::vector<GradeStudent> students;  // companies by rank, seats in board order
  std::vector<GradeCompanyPeriod> periods;  // period by period, companies by rank
  std::vector<GradeReport> reports;    // companies in list order, checks oldest first
  std::vector<ClassEvent> timeline;
};

GradeBook computeGradeBook(const GradeBookInput& input);

// The overall grade of the student's parts, as the workbook's formula works
// it out: the weighted mean of the parts that count, each 0 to 100, rounded
// to one decimal as a spreadsheet's ROUND does. None when no part counts.
std::optional<double> overallGrade(const GradeStudent& s, const GradeWeights& w, int32_t opsMax, size_t lessons);

// The grades for the teacher console: weights, lessons and one row per
// student with its grade as a number and as the text the workbook shows.
Json gradesJSON(const GradeBook& book);

}  // namespace qintara
