/*
 * Builds a class's grade book from a game. gatherGradeBook copies the registered companies and
 * class data into an input. computeGradeBook ranks companies by equity, makes one student row per
 * filled seat of each non-AI company, then works out each student's overall grade. It then adds a
 * ranked row per company for every settled period and a row of item checks per filed report.
 * gradesJSON renders the student rows with the weights in force.
 */
#include "gradebook/grade_book.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "accounting/balance_sheet.h"
#include "engine/lessons.h"
#include "engine/report_record.h"
#include "engine/score.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {

// Same order as kCheckedItemKeys; the last entry is the balance sheet item.
const std::array<const char*, kCheckedItemCount> kCheckedItemNames = {
    "营业收入", "营业成本", "期间费用/研发折旧合计", "资产处置及营业外净收支", "税后净利润",
    "年报资产负债表(资产/负债/所有者权益)"};

namespace {

// The keys of ReportCheck::wrong each checked item stands for: one each, and
// the balance sheet's three for its one item.
const std::array<std::vector<const char*>, kCheckedItemCount> kCheckedItemKeys = {{
    {"revenue"}, {"cogs"}, {"expenses"}, {"nonOp"}, {"netProfit"}, {"totalAssets", "totalLiab", "equity"}}};
// addReports checks this item only in the last half of a year.
constexpr size_t kBalanceSheetItem = kCheckedItemCount - 1;

// A spreadsheet's ROUND: the value scaled, nudged to 15 significant digits
// (so that 0.15 * 10 rounds up as a person expects) and rounded half up.
double approxValue(double v) {
  // Zero, infinities, NaN and whole numbers below that magnitude come back unchanged.
  if (v == 0.0 || !std::isfinite(v) || (std::fabs(v) < 2199023255552.0 && v == std::floor(v))) return v;
  const bool negative = std::signbit(v);
  double x = std::fabs(v);
  // Picks a power of ten that puts 15 digits before the point: v = 1.5 gives floor(log10) = 0 and
  // exp = 14; v = 3e20 gives exp = -6, so x is divided by 1e6.
  const int exp = 14 - static_cast<int>(std::floor(std::log10(x)));
  // The factor is always a positive power of ten; dividing by it avoids using an inexact negative
  // power such as 1e-6.
  const double factor = std::pow(10.0, std::abs(exp));
  x = exp < 0 ? x / factor : x * factor;
  x = std::round(x);
  x = exp < 0 ? x * factor : x / factor;
  return negative ? -x : x;
}

double roundLikeSpreadsheet(double value, int decimals) {
  // Zero comes back as is, keeping its sign.
  if (value == 0.0) return value;
  const bool negative = std::signbit(value);
  const double factor = std::pow(10.0, decimals);
  double x = std::fabs(value) * factor;
  // Adding 0.5 and flooring rounds half up on the magnitude, and the sign is restored afterwards.
  // For 2.25 with one decimal, x = 22.5, and floor(23) / 10 gives 2.3; -2.25 gives -2.3.
  x = std::floor(approxValue(x + 0.5)) / factor;
  return negative ? -x : x;
}

struct PeriodKey {
  int32_t year = 0;
  int32_t half = 0;
  auto operator<=>(const PeriodKey&) const = default;
};

PeriodKey keyOf(const ReportCheck& c) { return {c.year, c.half}; }

// Whether the check was filed from this seat by this member (older checks
// name no one and count for nobody).
bool filedBy(const ReportCheck& check, Role seat, const Member& m) {
  // A check with a seat but no actor counts for whoever now holds that seat; a check with no seat
  // counts for nobody.
  return check.seat != Role::kNone && check.seat == seat && (check.actor.empty() || check.actor == m.name);
}

// The first check of each period, by period.
std::map<PeriodKey, const ReportCheck*> firstChecks(const std::vector<ReportCheck>& checks) {
  std::map<PeriodKey, const ReportCheck*> first;
  // emplace keeps the earliest check in list order for each period and ignores later ones; the map
  // iterates in period order.
  for (const ReportCheck& c : checks) first.emplace(keyOf(c), &c);
  return first;
}

// Companies' indexes by equity, highest first; equal equity keeps list order.
std::vector<size_t> rankByEquity(const std::vector<int32_t>& equities) {
  std::vector<size_t> order(equities.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return equities[a] > equities[b]; });
  return order;
}

GradeStudent studentOf(const CompanyState& c, Role seat, const Member& m, const GradeBookInput& in) {
  GradeStudent s;
  s.studentId = m.studentId;
  s.name = m.name;
  s.company = c.name;
  s.roleTitle = roleTitle(seat);
  int32_t passed = 0;
  // The pass rate counts only each period's first check.
  for (const auto& [period, check] : firstChecks(c.reportChecks)) {
    if (!filedBy(*check, seat, m)) continue;
    s.reportsFiled += 1;
    if (verdictOf(*check) == ReportVerdict::pass) passed += 1;
  }
  // reportPassRate stays empty when this member filed nothing, and overallGrade then drops the
  // report term.
  if (s.reportsFiled > 0) s.reportPassRate = static_cast<double>(passed) / s.reportsFiled;
  for (const ReportCheck& check : c.reportChecks)
    if (filedBy(check, seat, m)) s.reportFines = s.reportFines.value_or(0) + check.fine;
  s.ops = m.ops;
  for (size_t k = 0; k < kOperationKindCount; ++k) {
    auto it = m.opsByKind.find(kOperationKinds[k].code);
    // Kinds missing from the member's map keep their default count.
    if (it != m.opsByKind.end()) s.opsByKind[k] = it->second;
  }
  // Ratings from team mates still seated in the company.
  int64_t stars = 0;
  for (const PeerRating& r : in.peerRatings) {
    // Also skips self-ratings and ratings from other companies or aimed at other seats.
    if (r.companyId != c.id || r.rated != seat || r.rater == seat || !c.members.count(r.rater)) continue;
    stars += r.stars;
    s.peerCount += 1;
  }
  // peerMean stays empty without ratings, which drops the peer term from the grade.
  if (s.peerCount > 0) s.peerMean = static_cast<double>(stars) / s.peerCount;
  const std::string key = attendanceKey(c, m);
  for (const Lesson& lesson : in.lessons) {
    // present holds one flag per lesson, in lesson order, matched on the attendance key text.
    const bool here = std::find(lesson.present.begin(), lesson.present.end(), key) != lesson.present.end();
    s.present.push_back(here);
    if (here) s.attended += 1;
  }
  return s;
}

void addPeriods(GradeBook& book, const GradeBookInput& in) {
  // Every settled period of the class, in order, with each company's row.
  std::map<PeriodKey, std::vector<std::pair<size_t, const PeriodHistory*>>> byPeriod;
  // A period gets rows only from the companies whose history holds it.
  for (size_t i = 0; i < in.companies.size(); ++i)
    for (const PeriodHistory& h : in.companies[i].history) byPeriod[{h.year, h.half}].emplace_back(i, &h);
  for (const auto& [period, rows] : byPeriod) {
    std::vector<int32_t> equities;
    // Each map entry holds at least one row, so seeding the range from the first row is sound.
    EquityRange range{rows.front().second->equity, rows.front().second->equity};
    for (const auto& [i, h] : rows) {
      equities.push_back(h->equity);
      range.highest = std::max(range.highest, h->equity);
      range.lowest = std::min(range.lowest, h->equity);
    }
    const std::vector<size_t> order = rankByEquity(equities);
    // Ranks follow the sorted position, so companies with equal equity still get distinct ranks.
    for (size_t r = 0; r < order.size(); ++r) {
      const auto& [i, h] = rows[order[r]];
      const CompanyState& c = in.companies[i];
      // The report record up to this period: closed reports and first-time passes.
      ScoreFigures f{h->equity, false, 0, 0, c.ops};
      std::optional<bool> firstPassed;
      for (const auto& [key, check] : firstChecks(c.reportChecks)) {
        // Checks come in period order, so the loop stops at the first one past this period.
        if (key > period) break;
        const auto verdict = verdictOf(*check);
        if (verdict == ReportVerdict::pass) f.reportPasses += 1;
        // firstPassed stays empty when the company filed no check for this period.
        if (key == period) firstPassed = verdict == ReportVerdict::pass;
      }
      for (const ReportCheck& check : c.reportChecks)
        if (keyOf(check) <= period && verdictOf(check) != ReportVerdict::warning) f.reportsClosed += 1;
      // Only the company's last history row carries its bankruptcy.
      f.bankrupt = c.bankrupt && &c.history.back() == h;
      book.periods.push_back(GradeCompanyPeriod{c.name, h->label, h->equity, h->revenue, h->netProfit,
                                                scoreOfFigures(f, range, in.rules), static_cast<int32_t>(r + 1),
                                                firstPassed});
    }
  }
}

void addReports(GradeBook& book, const GradeBookInput& in) {
  const int32_t lastHalf = effectivePeriodsPerYear(in.rules);
  for (const CompanyState& c : in.companies) {
    for (const ReportCheck& check : c.reportChecks) {
      GradeReport row;
      row.company = c.name;
      row.student = check.actor;
      row.period = periodLabelFor(check.year, check.half, in.rules.periodsPerYear);
      for (size_t item = 0; item < kCheckedItemCount; ++item) {
        // In other halves the balance sheet item keeps the value GradeReport gives it.
        if (item == kBalanceSheetItem && check.half != lastHalf) continue;
        bool wrong = false;
        for (const char* key : kCheckedItemKeys[item])
          wrong = wrong || std::find(check.wrong.begin(), check.wrong.end(), key) != check.wrong.end();
        row.right[item] = !wrong;
      }
      row.fine = check.fine;
      book.reports.push_back(std::move(row));
    }
  }
}

}  // namespace

GradeBookInput gatherGradeBook(const Game& game) {
  GradeBookInput in;
  in.classId = game.classId;
  in.className = game.className;
  in.year = game.year;
  in.half = game.half;
  in.rules = game.rules;
  in.weights = weightsInForce(game.gradeWeights);
  for (const Company& c : game.companies)
    if (c.registered) in.companies.push_back(c);
  in.peerRatings = game.peerRatings;
  in.lessons = game.lessons;
  in.timeline.assign(game.timeline.begin(), game.timeline.end());
  return in;
}

std::optional<double> overallGrade(const GradeStudent& s, const GradeWeights& w, int32_t opsMax, size_t lessons) {
  // Term by term in the order of the workbook's formula, so the figure is
  // the very number a spreadsheet works out.
  double sum = static_cast<double>(w.score) * s.score;
  // The divisor adds only the weights of the terms present; the score term is always present. With
  // score 80 at weight 60 and pass rate 0.5 at weight 40: (4800 + 2000) / 100 = 68.0.
  double weights = w.score;
  if (s.reportPassRate) {
    sum += static_cast<double>(w.report) * *s.reportPassRate * 100;
    weights += w.report;
  }
  // opsMax is zero when no listed student did any operation, and the ops term is then dropped.
  if (opsMax != 0) {
    sum += static_cast<double>(w.ops) * s.ops / opsMax * 100;
    weights += w.ops;
  }
  if (s.peerMean) {
    // The star mean is scaled by 20: a mean of 4 stars gives 80.
    sum += static_cast<double>(w.peer) * *s.peerMean * 20;
    weights += w.peer;
  }
  if (lessons != 0) {
    sum += static_cast<double>(w.attendance) * s.attended / static_cast<double>(lessons) * 100;
    weights += w.attendance;
  }
  // No grade when every weight present is zero.
  if (weights == 0) return std::nullopt;
  return roundLikeSpreadsheet(sum / weights, 1);
}

GradeBook computeGradeBook(const GradeBookInput& in) {
  GradeBook book;
  book.classId = in.classId;
  book.className = in.className;
  book.periodLabel = periodLabelFor(in.year, in.half, in.rules.periodsPerYear);
  book.weights = in.weights;
  for (const Lesson& lesson : in.lessons) book.lessonDates.push_back(lesson.date);
  book.timeline = in.timeline;

  EquityRange range;
  std::vector<int32_t> equities;
  for (const CompanyState& c : in.companies) equities.push_back(equity(c));
  // With no companies the range keeps its defaults.
  if (!equities.empty()) {
    range.highest = *std::max_element(equities.begin(), equities.end());
    range.lowest = *std::min_element(equities.begin(), equities.end());
  }
  const std::vector<size_t> order = rankByEquity(equities);
  for (size_t r = 0; r < order.size(); ++r) {
    const CompanyState& c = in.companies[order[r]];
    // AI companies still take a place in the ranking and the equity range; they just get no
    // student rows.
    if (c.isAi) continue;
    const int32_t score = computeCompanyScore(c, range.highest, range.lowest, in.rules);
    // A solo company is looked up only at the CEO seat; any other company at all three seats, in
    // board order.
    const size_t seats = c.mode == CompanyMode::kSolo ? 1 : std::size(kRoles);
    for (size_t i = 0; i < seats; ++i) {
      auto seat = c.members.find(kRoles[i]);
      if (seat == c.members.end()) continue;
      GradeStudent s = studentOf(c, seat->first, seat->second, in);
      s.score = score;
      s.rank = static_cast<int32_t>(r + 1);
      // opsMax is known only once every row exists, so grades are worked out in a second pass.
      book.opsMax = std::max(book.opsMax, s.ops);
      book.students.push_back(std::move(s));
    }
  }
  for (GradeStudent& s : book.students) s.grade = overallGrade(s, book.weights, book.opsMax, in.lessons.size());
  addPeriods(book, in);
  addReports(book, in);
  return book;
}

Json gradesJSON(const GradeBook& book) {
  Json students = Json::array();
  for (const GradeStudent& s : book.students) {
    Json row = {{"studentId", s.studentId}, {"name", s.name},     {"company", s.company},
                {"role", s.roleTitle},      {"score", s.score},   {"ops", s.ops},
                {"peerCount", s.peerCount}, {"attended", s.attended}};
    // A missing mean or grade is written as JSON null.
    row["peerMean"] = s.peerMean ? Json(*s.peerMean) : Json();
    row["grade"] = s.grade ? Json(*s.grade) : Json();
    // One decimal; empty text when there is no grade.
    row["gradeText"] = s.grade ? strf("%.1f", *s.grade) : std::string();
    students.push_back(std::move(row));
  }
  const GradeWeights& w = book.weights;
  Json j = Json::object();
  j["weights"] = {{"score", w.score}, {"report", w.report}, {"ops", w.ops}, {"peer", w.peer}, {"attendance", w.attendance}};
  j["lessons"] = book.lessonDates.size();
  j["students"] = std::move(students);
  return j;
}

}  // namespace qintara
