// Rescuing bankrupt companies through the real server: a rescue only ever
// adds (up to an equity of 30, or the amount the teacher gives), and a
// company already there is released without an injection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/live_server.h"
#include "types/json.h"

namespace qintara::testing {
namespace {

int field(const Json& object, const char* key) { return object[key].get<int>(); }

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

  Json detail(int32_t id) const { return server.get("/api/teacher/company?id=" + std::to_string(id)).json(); }

  // The first view of an event stream (null when none came).
  Json firstView(const std::string& target) const {
    EventStream stream(server.port(), target);
    const std::optional<std::string> text = stream.nextData();
    if (!text) return Json();
    auto parsed = parseJSON(*text);
    return parsed ? *parsed : Json();
  }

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
    const int n = target - field(detail(id), "equity");
    if (n != 0) teacher({{"cmd", "adjust_cash"}, {"compId", id}, {"n", n}, {"reason", "课堂表现加分"}});
    ASSERT_EQ(field(detail(id), "equity"), target);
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
    EXPECT_EQ(field(after, "cash") - field(before, "cash"), c.injection);
    EXPECT_EQ(field(after, "paidInCapital") - field(before, "paidInCapital"), c.injection);
    EXPECT_EQ(field(after, "equity"), c.equity + c.injection);
    EXPECT_EQ(after["log"].back(), std::string("[第1年] ") + c.logLine);
    EXPECT_NE(lesson.lastNews().find(c.newsLine), std::string::npos) << lesson.lastNews();
    EXPECT_EQ(lesson.server.teacher(command)["msg"], "该公司未处于破产状态") << "a second rescue";
  }
}

}  // namespace
}  // namespace qintara::testing
