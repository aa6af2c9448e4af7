// Times the grade book of a course: 60 students in 20 teams of three, five
// years of the classic rules (20 quarters), every quarter's report checked,
// twenty lessons, peer ratings and a full timeline. Three parts: the copy
// taken under the state lock, the figures worked out after it, and the
// workbook written by libxlsxwriter and read back.
//   qintara_gradebook_bench [work folder] [rounds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "timing.h"
#include "engine/new_game.h"
#include "gradebook/grade_book.h"
#include "gradebook/grade_book_xlsx.h"
#include "game/journal.h"
#include "server/server_state.h"
#include "base/text.h"

using namespace qintara;
using qintara::bench::msSince;
using qintara::bench::percentile;
using qintara::bench::Steady;

namespace {

constexpr int kTeams = 20;
constexpr int kYears = 5;
constexpr int kLessons = 20;

Game course() {
  Game game = newGame("bench", "压测班", "classic");
  game.year = kYears;
  game.half = 4;
  const char* kinds[] = {"finance", "production", "marketing", "report"};
  for (int t = 0; t < kTeams; ++t) {
    Company c = newCompany(game.nextId++, CompanyMode::kTrio, strf("企业%02d", t), "稳健经营", game.rules);
    c.registered = true;
    for (int s = 0; s < 3; ++s) {
      const Role role = kRoles[s];
      Member m{role, strf("学生%02d%d", t, s), strf("2026%02d%d", t, s), "", strf("token%02d%d", t, s), 0, {}};
      for (const char* kind : kinds) m.opsByKind[kind] = 10 + t + s;
      m.ops = 4 * (10 + t + s);
      c.members[role] = m;
    }
    for (int y = 1; y <= kYears; ++y)
      for (int q = 1; q <= 4; ++q) {
        c.history.push_back(PeriodHistory{periodLabelFor(y, q, 4), y, q, 80 + t, 200 + t, 20, 150 + t + q, 30 * q, q - 2});
        if ((t + q) % 3 == 0) c.reportChecks.push_back(ReportCheck{y, q, "warning", 0, {"expenses"}, Role::kCEO, "学生"});
        c.reportChecks.push_back(ReportCheck{y, q, (t + y) % 2 ? "pass" : "fine", (t + y) % 2 ? 0 : 3,
                                             (t + y) % 2 ? std::vector<std::string>{} : std::vector<std::string>{"cogs"},
                                             Role::kCFO, "学生"});
      }
    game.companies.push_back(std::move(c));
  }
  for (int l = 0; l < kLessons; ++l) {
    Lesson lesson{strf("2026-%02d-%02d", 3 + l / 4, 1 + l % 28), {periodLabelFor(1 + l / 4, 1 + l % 4, 4)}, {}};
    for (const Company& c : game.companies)
      for (const auto& [seat, m] : c.members)
        if ((l + m.name.size()) % 7 != 0) lesson.present.push_back(m.studentId);
    game.lessons.push_back(std::move(lesson));
  }
  for (const Company& c : game.companies)
    for (Role rater : kRoles)
      for (Role rated : kRoles)
        if (rater != rated) game.peerRatings.push_back(PeerRating{c.id, rater, rated, 1 + c.id % 5});
  ManualClock clock;
  for (size_t k = 0; k < kTimelineCap; ++k) {
    addTimeline(game, clock, strf("已进入 第%zu年", 1 + k % kYears));
    clock.advanceSeconds(30);
  }
  return game;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  ServerState state;
  {
    StateLock locked(state);
    locked.game() = course();
  }
  std::vector<double> lockedMs, computeMs, workbookMs, totalMs;
  size_t bytes = 0, students = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Steady::now();
    GradeBookInput input;
    {
      StateLock locked(state);
      input = gatherGradeBook(locked.game());
    }
    lockedMs.push_back(msSince(t0));
    const auto t1 = Steady::now();
    const GradeBook book = computeGradeBook(input);
    computeMs.push_back(msSince(t1));
    const auto t2 = Steady::now();
    auto xlsx = gradeBookXlsx(book, work);
    if (!xlsx) {
      std::fprintf(stderr, "%s\n", xlsx.error().c_str());
      return 1;
    }
    workbookMs.push_back(msSince(t2));
    totalMs.push_back(msSince(t0));
    bytes = xlsx->size();
    students = book.students.size();
  }
  std::printf(
      "{\"students\":%zu,\"years\":%d,\"lessons\":%d,\"bytes\":%zu,\"lockedMedian\":%.3f,\"computeMedian\":%.2f,"
      "\"workbookMedian\":%.2f,\"totalMedian\":%.2f,\"totalMax\":%.2f}\n",
      students, kYears, kLessons, bytes, percentile(lockedMs, 50), percentile(computeMs, 50), percentile(workbookMs, 50),
      percentile(totalMs, 50), percentile(totalMs, 100));
  return 0;
}
