/*
 * Turns a copy of the class state into the debrief. gatherDebrief reads the registered companies
 * from the game. computeDebrief then ranks them by equity and builds one period axis from all
 * history rows. It fills per-period averages and first-check pass rates on that axis, tallies the
 * wrong report items and writes the sentences from those figures. to_json renders the result, with
 * missing averages and rates as null.
 */
#include "engine/debrief.h"

#include <algorithm>
#include <map>
#include <utility>

#include "accounting/balance_sheet.h"
#include "accounting/money.h"
#include "accounting/ratios.h"
#include "engine/report_record.h"
#include "engine/score.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr size_t kNamedLeaders = 3;
constexpr size_t kNamedItems = 2;
constexpr const char* kNothingPlayed = "本班尚未完成任何一期经营，暂无可复盘的数据。";
constexpr const char* kNoReports = "本班暂无报表核验记录。";
constexpr const char* kRankWords[] = {"第一", "第二", "第三"};

// a as a whole percentage of b; b must be positive.
int32_t percentOf(int64_t a, int64_t b) { return clampToInt32(roundedDiv(a * 100, b)); }

// Null when no company was counted, so the JSON shows null and the sentences skip the period.
std::optional<int32_t> averageOf(int64_t sum, int32_t n) {
  if (n <= 0) return std::nullopt;
  return clampToInt32(roundedDiv(sum, n));
}

// Takes every company's rows, AI ones included, so a period played only by AI rivals still gets a
// column.
PeriodAxis periodAxis(const DebriefInput& in) {
  PeriodAxis axis;
  for (const DebriefCompany& c : in.companies) axis.addRows(c.history);
  return axis;
}

void fillAverages(const DebriefInput& in, const PeriodAxis& axis, std::vector<DebriefPeriod>& periods) {
  // Sums are kept in 64 bits per axis position and count only the students' companies.
  std::vector<int64_t> revenue(periods.size()), profit(periods.size());
  for (const DebriefCompany& c : in.companies) {
    if (c.standing.isAi) continue;
    for (const PeriodHistory& row : c.history) {
      // Cannot be empty, since periodAxis added every history row to the axis.
      const size_t at = *axis.find(row.year, row.half);
      addClamped(periods[at].companies, 1);
      revenue[at] += row.revenue;
      profit[at] += row.netProfit;
    }
  }
  for (size_t i = 0; i < periods.size(); ++i) {
    periods[i].avgRevenue = averageOf(revenue[i], periods[i].companies);
    periods[i].avgNetProfit = averageOf(profit[i], periods[i].companies);
  }
}

// Per period, the companies whose first check of the period passed.
void fillFirstPasses(const DebriefInput& in, const PeriodAxis& axis, std::vector<DebriefPeriod>& periods) {
  for (const DebriefCompany& c : in.companies) {
    // Keyed by axis index. emplace keeps the first check met for each period, in the order the
    // checks are stored, and checks of a period absent from the axis are dropped.
    std::map<size_t, const ReportCheck*> firstCheck;
    for (const ReportCheck& check : c.checks)
      if (auto at = axis.find(check.year, check.half)) firstCheck.emplace(*at, &check);
    for (const auto& [at, check] : firstCheck) {
      addClamped(periods[at].reported, 1);
      // AI companies count here too, unlike in the averages.
      if (verdictOf(*check) == ReportVerdict::pass) addClamped(periods[at].firstPassed, 1);
    }
  }
  // Periods without reports keep a null rate; 1 first pass out of 4 reported gives 25.
  for (DebriefPeriod& p : periods)
    if (p.reported > 0) p.firstPassPct = percentOf(p.firstPassed, p.reported);
}

std::vector<DebriefItem> wrongItems(const DebriefInput& in) {
  ReportRecord record;
  // One tally over all companies' checks, so pct is per submission that compared the item.
  for (const DebriefCompany& c : in.companies) tallyReportChecks(record, c.checks, in.rules);
  std::vector<DebriefItem> items;
  for (size_t i = 0; i < kReportItemCount; ++i) {
    const ReportItemTally& t = record.items[i];
    // Items never wrong or never compared are dropped, which also keeps percentOf from dividing by
    // zero.
    if (t.wrong <= 0 || t.checked <= 0) continue;
    const ReportItemInfo& info = reportItems()[i];
    items.push_back(DebriefItem{info.key, info.name, t.wrong, t.checked, percentOf(t.wrong, t.checked)});
  }
  // Highest percentage first, then most wrong; the sort is stable, so full ties keep report-item
  // order.
  std::stable_sort(items.begin(), items.end(), [](const DebriefItem& a, const DebriefItem& b) {
    return a.pct != b.pct ? a.pct > b.pct : a.wrong > b.wrong;
  });
  return items;
}

std::vector<DebriefStanding> ranking(const DebriefInput& in) {
  std::vector<DebriefStanding> rows;
  for (const DebriefCompany& c : in.companies) rows.push_back(c.standing);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.equity > b.equity; });
  return rows;
}

// "从第1年的 30万 升至第3年的 52万"; without labels "从 30万 升至 52万".
std::string movement(const std::string& from, const std::string& to, int64_t a, int64_t b, const char* unit,
                     bool withLabels) {
  // Cast for the %lld formats.
  const long long x = a, y = b;
  if (a == b)
    return withLabels ? strf("从%s到%s保持在 %lld%s", from.c_str(), to.c_str(), x, unit) : strf("保持在 %lld%s", x, unit);
  // Direction only decides the verb; equal values already took the "keep" wording above.
  const char* verb = b > a ? "升至" : "降至";
  return withLabels ? strf("从%s的 %lld%s %s%s的 %lld%s", from.c_str(), x, unit, verb, to.c_str(), y, unit)
                    : strf("从 %lld%s %s %lld%s", x, unit, verb, y, unit);
}

// rows must not be empty; computeDebrief returns before calling this otherwise.
std::string leadersSentence(const std::vector<DebriefStanding>& rows, size_t periodsPlayed) {
  std::string s = strf("经过 %d 期经营，「%s」以净资产 %d万 排名第一", static_cast<int>(periodsPlayed),
                       rows[0].name.c_str(), rows[0].equity);
  // At most three names, which keeps kRankWords in range; the bankrupt count covers every row.
  const size_t named = std::min(rows.size(), kNamedLeaders);
  for (size_t i = 1; i < named; ++i)
    s += strf("，「%s」（%d万）排名%s", rows[i].name.c_str(), rows[i].equity, kRankWords[i]);
  const auto bankrupt = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.bankrupt; });
  if (bankrupt > 0) s += strf("；%d 家企业资不抵债，进入破产保护", static_cast<int>(bankrupt));
  return s + "。";
}

std::string averagesSentence(const std::vector<DebriefPeriod>& periods) {
  // Only periods with an average are kept. The net-profit average is set for the same periods,
  // because both use the same count.
  std::vector<const DebriefPeriod*> counted;
  for (const DebriefPeriod& p : periods)
    if (p.avgRevenue) counted.push_back(&p);
  // An empty string tells computeDebrief to leave the sentence out.
  if (counted.empty()) return "";
  const DebriefPeriod& a = *counted.front();
  const DebriefPeriod& b = *counted.back();
  // With one period, plain figures replace a movement from first to last.
  if (counted.size() == 1)
    return strf("%s全班平均营业收入 %d万，平均净利润 %d万。", a.label.c_str(), *a.avgRevenue, *a.avgNetProfit);
  return "全班平均营业收入" + movement(a.label, b.label, *a.avgRevenue, *b.avgRevenue, "万", true) + "，平均净利润" +
         movement(a.label, b.label, *a.avgNetProfit, *b.avgNetProfit, "万", false) + "。";
}

std::string reportsSentence(const std::vector<DebriefPeriod>& periods, const std::vector<DebriefItem>& items) {
  std::vector<const DebriefPeriod*> reported;
  for (const DebriefPeriod& p : periods)
    if (p.firstPassPct) reported.push_back(&p);
  if (reported.empty()) return kNoReports;
  const DebriefPeriod& a = *reported.front();
  const DebriefPeriod& b = *reported.back();
  std::string s = reported.size() == 1
                      ? strf("%s报表一次通过率为 %d%%", a.label.c_str(), *a.firstPassPct)
                      : "报表一次通过率" + movement(a.label, b.label, *a.firstPassPct, *b.firstPassPct, "%", true);
  // No wrong items means wrongItems kept none with a wrong count.
  if (items.empty()) return s + "，提交的报表各科目均填写正确。";
  s += strf("；最常填错的是%s（%d%% 的报表填错）", items[0].name.c_str(), items[0].pct);
  const size_t named = std::min(items.size(), kNamedItems);
  for (size_t i = 1; i < named; ++i) s += strf("，其次是%s（%d%%）", items[i].name.c_str(), items[i].pct);
  return s + "，建议重点讲解。";
}

}  // namespace

void to_json(Json& j, const Debrief& d) {
  Json ranking = Json::array();
  // rank is taken from the array size before the push, so it counts from 1 in ranking order.
  for (const DebriefStanding& r : d.ranking)
    ranking.push_back({{"rank", ranking.size() + 1}, {"id", r.id}, {"name", r.name}, {"isAi", r.isAi}, {"bankrupt", r.bankrupt},
                       {"score", r.score}, {"equity", r.equity}, {"reportAcc", r.reportAcc}, {"taxFines", r.taxFines}});
  // Missing values become JSON null.
  auto orNull = [](const std::optional<int32_t>& v) { return v ? Json(*v) : Json(); };
  Json periods = Json::array();
  for (const DebriefPeriod& p : d.periods)
    periods.push_back({{"label", p.label}, {"companies", p.companies}, {"avgRevenue", orNull(p.avgRevenue)},
                       {"avgNetProfit", orNull(p.avgNetProfit)}, {"reported", p.reported},
                       {"firstPassed", p.firstPassed}, {"firstPassPct", orNull(p.firstPassPct)}});
  Json items = Json::array();
  for (const DebriefItem& i : d.items)
    items.push_back({{"key", i.key}, {"name", i.name}, {"wrong", i.wrong}, {"checked", i.checked}, {"pct", i.pct}});
  j = Json::object();
  j["classId"] = d.classId;
  j["className"] = d.className;
  j["date"] = d.date;
  j["periodLabel"] = d.periodLabel;
  // periods holds exactly the periods on the axis.
  j["periodsPlayed"] = d.periods.size();
  j["ranking"] = std::move(ranking);
  j["race"] = d.race;
  j["periods"] = std::move(periods);
  j["items"] = std::move(items);
  j["sentences"] = d.sentences;
}

DebriefInput gatherDebrief(const Game& game) {
  DebriefInput in;
  in.classId = game.classId;
  in.className = game.className;
  in.periodLabel = periodLabel(game);
  in.rules = game.rules;
  in.race = equityRace(game);
  const EquityRange range = equityRange(game);
  for (const Company& c : game.companies) {
    // Unregistered companies are left out of every figure.
    if (!c.registered) continue;
    // The score gets the class's highest and lowest equity from equityRange.
    const DebriefStanding standing{.id = c.id,
                                   .name = c.name,
                                   .isAi = c.isAi,
                                   .bankrupt = c.bankrupt,
                                   .score = computeCompanyScore(c, range.highest, range.lowest, game.rules),
                                   .equity = equity(c),
                                   .reportAcc = calcRatios(c).reportAcc,
                                   .taxFines = c.taxFines};
    in.companies.push_back(DebriefCompany{standing, c.history, c.reportChecks});
  }
  return in;
}

Debrief computeDebrief(const DebriefInput& in, std::string date) {
  Debrief d;
  d.classId = in.classId;
  d.className = in.className;
  d.date = std::move(date);
  d.periodLabel = in.periodLabel;
  d.ranking = ranking(in);
  d.race = in.race;
  const PeriodAxis axis = periodAxis(in);
  // Periods follow the axis order, and each later fill indexes them by axis position.
  for (std::string& label : axis.labels()) d.periods.push_back(DebriefPeriod{.label = std::move(label)});
  fillAverages(in, axis, d.periods);
  fillFirstPasses(in, axis, d.periods);
  d.items = wrongItems(in);

  // Also guards leadersSentence, which reads the first ranking row.
  if (d.periods.empty() || d.ranking.empty()) {
    d.sentences.push_back(kNothingPlayed);
    return d;
  }
  d.sentences.push_back(leadersSentence(d.ranking, d.periods.size()));
  if (std::string s = averagesSentence(d.periods); !s.empty()) d.sentences.push_back(std::move(s));
  // The report sentence is always present and falls back to the no-reports line.
  d.sentences.push_back(reportsSentence(d.periods, d.items));
  return d;
}

}  // namespace qintara
