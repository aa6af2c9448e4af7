// Rescuing bankrupt companies through the real server: a rescue only ever
// adds (up to an equity of 30, or the amount the teacher gives), and a
// company already there is released without an injection. And the views of a
// company that waits for the next period: the student's view and the
// teacher's company detail show the open period as not begun for it, never
// the figures of its bankrupt period as this period's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

constexpr const char* kBankruptDiagnosis = "企业已触发资不抵债破产保护，请重点复盘负债杠杆与库存积压导致的现金流断裂。";

// A class on the real server whose companies are founded through the
// registration desk.
struct Lesson {
  // Founds a one-person company; returns its id (ids are given in order) and
  // keeps its login token.
  int32_t found(const std::string& name) {
    Json reply = server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "法人"}, {"compName", name}})
                     .json();
    EXPECT_EQ(reply["ok"], true) << reply;
    tokens.push_back(reply["token"]);
    return static_cast<int32_t>(tokens.size());
  }

  Json teacher(const Json& command) {
    Json reply = server.teacher(command);
    EXPECT_EQ(reply["ok"], true) << command << reply;
    return reply;
  }

  // A team action, paced to the per-company limit of one action per 120 ms.
  void act(int32_t id, Json request) {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    request["token"] = tokens.at(id - 1);
    Json reply = server.act(request);
    EXPECT_EQ(reply["ok"], true) << request << reply;
  }

  Json detail(int32_t id) const { return server.get("/api/teacher/company?id=" + std::to_string(id)).json(); }

  // The first view of an event stream (null when none came).
  Json firstView(const std::string& target) const {
    EventStream stream(server.port(), target);
    const std::optional<std::string> text = stream.nextData();
    if (!text) return Json();
    auto parsed = parseJSON(*text);
    return parsed ? *parsed : Json();
  }

  // The company as its members' page receives it.
  Json studentView(int32_t id) const { return firstView("/events?token=" + tokens.at(id - 1))["me"]; }

  std::string lastNews() const {
    const Json news = firstView("/events?role=teacher")["news"];
    return news.empty() ? std::string() : news.back().get<std::string>();
  }

  // Opens the first period, takes 300 from every company and closes the
  // period: every company ends it bankrupt.
  void bankruptAll() {
    teacher({{"cmd", "next_period"}});
    for (size_t id = 1; id <= tokens.size(); ++id)
      teacher({{"cmd", "adjust_cash"}, {"compId", id}, {"n", -300}, {"reason", "挪用资金追缴"}});
    teacher({{"cmd", "start_market"}, {"force", true}});
    teacher({{"cmd", "force_bidding"}});
    teacher({{"cmd", "settle_market"}});
  }

  // Brings a company's equity to exactly `target` with a teacher's cash
  // adjustment (a non-operating item moves equity by its amount).
  void setEquity(int32_t id, int target) {
    const int n = target - intField(detail(id), "equity");
    if (n != 0) teacher({{"cmd", "adjust_cash"}, {"compId", id}, {"n", n}, {"reason", "课堂表现加分"}});
    ASSERT_EQ(intField(detail(id), "equity"), target);
  }

  LiveServer server;
  std::vector<std::string> tokens;
};

TEST(Rescue, OnlyEverAddsAndReleasesACompanyAlreadyAtThirty) {
  struct Case {
    const char* name;
    int equity;               // before the rescue
    std::optional<int> n;     // the amount sent, if any
    int injection;            // what the rescue adds to cash and paid-in capital
    const char* msg;          // the reply
    const char* logLine;
    const char* newsLine;
  };
  const std::vector<Case> cases = {
      {"负权益", -45, {}, 75, "已为「负权益」注资 75万并解除破产", "获得政府/老师纾困注资 +75万（增加实收资本），解除破产保护！",
       "「负权益」获得注资 +75万，恢复经营"},
      {"低于三十", 12, {}, 18, "已为「低于三十」注资 18万并解除破产",
       "获得政府/老师纾困注资 +18万（增加实收资本），解除破产保护！", "「低于三十」获得注资 +18万，恢复经营"},
      {"恰好三十", 30, {}, 0, "「恰好三十」所有者权益已达 30万，无需注资，已解除破产",
       "所有者权益已达 30万，无需注资，解除破产保护！", "「恰好三十」解除破产保护，恢复经营"},
      {"已获补助", 103, {}, 0, "「已获补助」所有者权益已达 103万，无需注资，已解除破产",
       "所有者权益已达 103万，无需注资，解除破产保护！", "「已获补助」解除破产保护，恢复经营"},
      {"指定金额", -45, 12, 12, "已为「指定金额」注资 12万并解除破产",
       "获得政府/老师纾困注资 +12万（增加实收资本），解除破产保护！", "「指定金额」获得注资 +12万，恢复经营"},
      {"补助后指定", 103, 12, 12, "已为「补助后指定」注资 12万并解除破产",
       "获得政府/老师纾困注资 +12万（增加实收资本），解除破产保护！", "「补助后指定」获得注资 +12万，恢复经营"},
      {"零金额", -45, 0, 75, "已为「零金额」注资 75万并解除破产",
       "获得政府/老师纾困注资 +75万（增加实收资本），解除破产保护！", "「零金额」获得注资 +75万，恢复经营"},
      {"负金额", 103, -20, 0, "「负金额」所有者权益已达 103万，无需注资，已解除破产",
       "所有者权益已达 103万，无需注资，解除破产保护！", "「负金额」解除破产保护，恢复经营"},
  };
  Lesson lesson;
  for (const Case& c : cases) lesson.found(c.name);
  lesson.bankruptAll();

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int32_t id = static_cast<int32_t>(i + 1);
    ASSERT_EQ(lesson.detail(id)["bankrupt"], true);
    lesson.setEquity(id, c.equity);
    const Json before = lesson.detail(id);

    Json command = {{"cmd", "rescue_bankrupt"}, {"compId", id}};
    if (c.n) command["n"] = *c.n;
    EXPECT_EQ(lesson.teacher(command)["msg"], c.msg);

    const Json after = lesson.detail(id);
    EXPECT_EQ(after["bankrupt"], false);
    EXPECT_EQ(after["stage"], 5);
    EXPECT_EQ(intField(after, "cash") - intField(before, "cash"), c.injection);
    EXPECT_EQ(intField(after, "paidInCapital") - intField(before, "paidInCapital"), c.injection);
    EXPECT_EQ(intField(after, "equity"), c.equity + c.injection);
    EXPECT_EQ(after["log"].back(), std::string("[第1年] ") + c.logLine);
    EXPECT_NE(lesson.lastNews().find(c.newsLine), std::string::npos) << lesson.lastNews();
    EXPECT_EQ(lesson.server.teacher(command)["msg"], "该公司未处于破产状态") << "a second rescue";
  }
}

// What a company waiting for the next period shows as the open period.
void expectNothingBookedThisPeriod(const Json& view, const std::string& who) {
  for (const auto& [key, value] : view["ledger"].items()) EXPECT_EQ(value, 0) << who << ": ledger " << key;
  EXPECT_EQ(view["ratios"]["grossMargin"], 0) << who;
}

// A company that went bankrupt in the first period stays bankrupt into the
// second, is rescued there and waits for the third. In its own bankrupt
// period its figures are that period's; from the next period on its views
// wait: no ledger, advertising or capacity of the old period, no comments on
// it, no old advertising on the class's board; its history keeps the old
// period. A team founded once the second period's market opened waits the
// same way; a team that plays does not.
TEST(Rescue, AWaitingCompanyShowsThePeriodAsNotBegun) {
  Lesson lesson;
  const int32_t fallen = lesson.found("破产公司");
  const int32_t playing = lesson.found("正常公司");
  lesson.teacher({{"cmd", "next_period"}});
  lesson.act(fallen, {{"action", "finish_stage1"}});
  lesson.act(fallen, {{"action", "finish_stage2"}});
  lesson.act(fallen, {{"action", "lock_ad"}, {"n", 14}});
  lesson.teacher({{"cmd", "adjust_cash"}, {"compId", fallen}, {"n", -300}, {"reason", "挪用资金追缴"}});
  lesson.teacher({{"cmd", "start_market"}, {"force", true}});
  lesson.teacher({{"cmd", "force_bidding"}});
  lesson.teacher({{"cmd", "settle_market"}});

  // The bankrupt period is still the open one: its figures are this period's.
  const Json me = lesson.studentView(fallen);
  ASSERT_EQ(me["bankrupt"], true);
  EXPECT_FALSE(me.contains("waiting"));
  EXPECT_EQ(me["ledger"]["adSpend"], 14);
  EXPECT_EQ(me["adSpend"], 14);
  EXPECT_EQ(me["diagnoses"], Json({kBankruptDiagnosis}));
  EXPECT_EQ(lesson.detail(fallen)["waiting"], false);
  EXPECT_EQ(lesson.detail(fallen)["ledger"]["adSpend"], 14);

  lesson.teacher({{"cmd", "next_period"}, {"force", true}});
  lesson.teacher({{"cmd", "adjust_cash"}, {"compId", fallen}, {"n", 400}, {"reason", "课堂表现加分"}});
  auto expectWaiting = [&lesson, fallen](const char* step) {
    SCOPED_TRACE(step);
    const Json me = lesson.studentView(fallen);
    EXPECT_EQ(me["stage"], 5);
    EXPECT_EQ(me["waiting"], true);
    expectNothingBookedThisPeriod(me, "student view");
    EXPECT_EQ(me["adSpend"], 0);
    EXPECT_EQ(me["adLocked"], false);
    EXPECT_EQ(me["usedCap"], 0);
    EXPECT_FALSE(me.contains("diagnoses"));
    ASSERT_EQ(me["history"].size(), 1u);
    EXPECT_EQ(me["history"][0]["year"], 1);
    const Json detail = lesson.detail(fallen);
    EXPECT_EQ(detail["waiting"], true);
    expectNothingBookedThisPeriod(detail, "teacher detail");
    EXPECT_EQ(detail["history"].size(), 1u);
  };
  expectWaiting("still bankrupt");
  lesson.teacher({{"cmd", "rescue_bankrupt"}, {"compId", fallen}});
  expectWaiting("rescued");

  lesson.teacher({{"cmd", "start_market"}, {"force", true}});
  // The students' board follows the class at most a second behind.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const Json board = lesson.firstView("/events?token=" + lesson.tokens.at(playing - 1))["board"];
  const auto row = std::find_if(board.begin(), board.end(), [fallen](const Json& r) { return r["id"] == fallen; });
  ASSERT_NE(row, board.end());
  EXPECT_EQ((*row)["adSpend"], 0) << "the class's board shows no advertising of the old period";
  const int32_t late = lesson.found("迟到公司");
  EXPECT_EQ(lesson.studentView(late)["waiting"], true);
  EXPECT_EQ(lesson.detail(late)["waiting"], true);
  EXPECT_FALSE(lesson.studentView(playing).contains("waiting"));
  EXPECT_EQ(lesson.detail(playing)["waiting"], false);

  lesson.teacher({{"cmd", "force_bidding"}});
  lesson.teacher({{"cmd", "settle_market"}});
  lesson.teacher({{"cmd", "next_period"}, {"force", true}});
  for (int32_t id : {fallen, late}) {
    EXPECT_EQ(lesson.studentView(id)["stage"], 1);
    EXPECT_FALSE(lesson.studentView(id).contains("waiting"));
    EXPECT_EQ(lesson.detail(id)["waiting"], false);
  }
}

}  // namespace
}  // namespace qintara::testing
