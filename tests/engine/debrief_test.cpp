// The equity race and the class debrief, from hand-made histories and report
// checks: the period axis, gaps and order of the race, averages without the
// AI rivals, first-time passes per period, the items most often wrong, and
// the sentences read out from them.
#include <gtest/gtest.h>

#include "engine/debrief.h"
#include "engine/equity_race.h"
#include "engine_fixture.h"

namespace qintara {
namespace {

PeriodHistory row(int32_t year, int32_t equity, int32_t revenue = 0, int32_t netProfit = 0) {
  PeriodHistory h;
  h.label = "第" + std::to_string(year) + "年";
  h.year = year;
  h.half = 1;
  h.equity = equity;
  h.revenue = revenue;
  h.netProfit = netProfit;
  return h;
}

ReportCheck check(int32_t year, const char* outcome, std::vector<std::string> wrong = {}) {
  return ReportCheck{year, 1, outcome, 0, std::move(wrong)};
}

std::vector<std::optional<int32_t>> values(std::initializer_list<std::optional<int32_t>> v) { return v; }

TEST(EquityRace, PeriodsOfAllRowsGapsForLateCompaniesAndTheLeaderFirst) {
  EngineFixture f;
  const int32_t early = f.add("早");
  const int32_t late = f.add("晚");
  const int32_t fresh = f.add("新");
  const int32_t gone = f.add("未注册");
  f.co(early).history = {row(1, 100), row(2, 90), row(3, 95)};
  f.co(late).history = {row(2, 120), row(3, 130)};
  f.co(gone).history = {row(1, 999)};
  f.co(gone).registered = false;
  (void)fresh;  // registered, but no period closed yet: not in the race

  f.game.year = 3;
  f.game.half = 1;
  EquityRace race = equityRace(f.game);
  EXPECT_EQ(race.periods, (std::vector<std::string>{"第1年", "第2年", "第3年"}));
  EXPECT_EQ(race.current, 2);
  ASSERT_EQ(race.series.size(), 2u);
  EXPECT_EQ(race.series[0].id, late);
  EXPECT_EQ(race.series[0].equity, values({std::nullopt, 120, 130}));
  EXPECT_EQ(race.series[1].equity, values({100, 90, 95}));
  EXPECT_EQ(Json(race)["series"][0]["equity"], Json::parse("[null,120,130]"));

  // The next period has begun and is not settled yet: it is marked after the last row.
  f.game.year = 4;
  race = equityRace(f.game);
  EXPECT_EQ(race.periods.back(), "第4年");
  EXPECT_EQ(race.current, 3);
  EXPECT_EQ(race.series[1].equity.size(), 3u);

  f.game.year = 0;
  EXPECT_EQ(equityRace(f.game).current, -1);
}

struct DebriefClass : EngineFixture {
  Debrief debrief() { return computeDebrief(gatherDebrief(game), "2026年3月5日"); }
};

TEST(Debrief, NothingPlayedYetSaysSo) {
  DebriefClass f;
  f.add("甲");
  Debrief d = f.debrief();
  EXPECT_TRUE(d.periods.empty());
  EXPECT_TRUE(d.items.empty());
  ASSERT_EQ(d.ranking.size(), 1u);
  EXPECT_EQ(d.sentences, std::vector<std::string>{"本班尚未完成任何一期经营，暂无可复盘的数据。"});
  EXPECT_EQ(Json(d)["periodsPlayed"], 0);
}

TEST(Debrief, FiguresPerPeriodLeaveOutTheAiAndCountFirstChecksOnly) {
  DebriefClass f;
  const int32_t a = f.add("甲");
  const int32_t b = f.add("乙");
  const int32_t ai = f.add("电脑", true);
  f.co(a).history = {row(1, 110, 40, 5), row(2, 130, 60, 9)};
  f.co(b).history = {row(1, 90, 30, -4), row(2, 95, 45, 2)};
  f.co(ai).history = {row(1, 500, 400, 100), row(2, 600, 500, 100), row(3, 700, 600, 100)};
  f.co(a).reportChecks = {check(1, "warning", {"expenses", "revenue"}), check(1, "pass"), check(2, "pass")};
  f.co(b).reportChecks = {check(1, "fine", {"expenses"}), check(2, "fine", {"expenses", "cogs"})};
  f.co(ai).cash += 500;
  f.co(b).cash += 10;
  Debrief d = f.debrief();

  ASSERT_EQ(d.periods.size(), 3u);
  EXPECT_EQ(d.periods[0].companies, 2);
  EXPECT_EQ(d.periods[0].avgRevenue, 35);
  EXPECT_EQ(d.periods[0].avgNetProfit, 1);   // (5 - 4) / 2 = 0.5, half away from zero
  EXPECT_EQ(d.periods[1].avgNetProfit, 6);   // 11 / 2 = 5.5
  EXPECT_EQ(d.periods[2].companies, 0);      // only the AI rival played the third year
  EXPECT_EQ(d.periods[2].avgRevenue, std::nullopt);
  EXPECT_EQ(d.periods[0].reported, 2);
  EXPECT_EQ(d.periods[0].firstPassed, 0);    // 甲 passed only after the warning
  EXPECT_EQ(d.periods[0].firstPassPct, 0);
  EXPECT_EQ(d.periods[1].firstPassPct, 50);
  EXPECT_EQ(d.periods[2].firstPassPct, std::nullopt);

  // Five checks: period expenses wrong in three, revenue and cost of sales in one each.
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.items[0].name, "期间费用");
  EXPECT_EQ(d.items[0].wrong, 3);
  EXPECT_EQ(d.items[0].checked, 5);
  EXPECT_EQ(d.items[0].pct, 60);
  EXPECT_EQ(d.items[1].key, "revenue");
  EXPECT_EQ(d.items[2].key, "cogs");

  const int32_t base = equity(f.co(a));
  EXPECT_EQ(d.sentences,
            (std::vector<std::string>{
                "经过 3 期经营，「电脑」以净资产 " + std::to_string(base + 500) + "万 排名第一，「乙」（" +
                    std::to_string(base + 10) + "万）排名第二，「甲」（" + std::to_string(base) + "万）排名第三。",
                "全班平均营业收入从第1年的 35万 升至第2年的 53万，平均净利润从 1万 升至 6万。",
                "报表一次通过率从第1年的 0% 升至第2年的 50%；最常填错的是期间费用（60% 的报表填错），其次是营业收入（20%），建议重点讲解。"}));
}

TEST(Debrief, SentencesForOnePeriodBankruptciesAndFaultlessReports) {
  DebriefClass f;
  const int32_t a = f.add("甲");
  const int32_t b = f.add("乙");
  f.co(a).history = {row(1, 100, 20, 3)};
  f.co(b).history = {row(1, -5, 10, -30)};
  f.co(b).bankrupt = true;
  f.co(b).cash -= equity(f.co(b)) + 5;
  f.co(a).reportChecks = {check(1, "pass")};
  Debrief d = f.debrief();
  ASSERT_EQ(d.sentences.size(), 3u);
  EXPECT_EQ(d.sentences[0], "经过 1 期经营，「甲」以净资产 " + std::to_string(equity(f.co(a))) +
                                "万 排名第一，「乙」（-5万）排名第二；1 家企业资不抵债，进入破产保护。");
  EXPECT_EQ(d.sentences[1], "第1年全班平均营业收入 15万，平均净利润 -14万。");  // -27 / 2 = -13.5
  EXPECT_EQ(d.sentences[2], "第1年报表一次通过率为 100%，提交的报表各科目均填写正确。");
}

}  // namespace
}  // namespace qintara
