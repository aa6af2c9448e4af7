// One whole period of a team through the real server, with the teacher's
// commands driving the class: stages 1 to 3, the draft and the bidding, the
// settlement and the report with its first-period warning.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/class_play.h"
#include "support/live_server.h"
#include "support/right_report.h"

namespace qintara::testing {
namespace {

// Registers one solo company and plays its first period, alternating the student's actions with
// teacher commands and checking each reply's message. Once the market settles, the teacher's
// company view gives the stage and the figures for a correct report. A report with one wrong
// figure draws a warning with no fine, the correct one moves the company to stage 5, and a repeat
// is refused. The audit list then shows the student's actions in order.
TEST(StudentPeriod, ATeamWorksThroughAWholePeriod) {
  LiveServer server;
  Json reg = server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "张三"},
                                               {"compName", "甲公司"}}).json();
  ASSERT_EQ(reg["ok"], true) << reg.dump();
  const std::string token = reg["token"];
  // The body is taken by value, so adding the token never changes the caller's literal.
  auto act = [&](Json body) {
    body["token"] = token;
    Json reply = server.act(body);
    // Stay clear of the per-company rate limit between steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    return reply;
  };
  auto teacher = [&](const char* cmd) {
    // Every command carries force, so one that would first ask for confirmation goes straight
    // through.
    Json reply = server.teacher({{"cmd", cmd}, {"force", true}});
    EXPECT_EQ(reply["ok"], true) << cmd << reply.dump();
  };

  teacher("next_period");
  EXPECT_EQ(act({{"action", "borrow_short"}, {"n", 10}})["msg"], "短期贷款 +10万成功");
  EXPECT_EQ(act({{"action", "finish_stage1"}})["msg"], "已进入第 2 阶段");
  EXPECT_EQ(act({{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 2}})["msg"], "采购普通原料(R1) 2份成功");
  EXPECT_EQ(act({{"action", "finish_stage2"}})["msg"], "已进入第 3 阶段");
  EXPECT_EQ(act({{"action", "lock_ad"}, {"n", 1}})["msg"], "广告费 1万已锁定");
  teacher("start_market");
  EXPECT_EQ(act({{"action", "skip_draft"}})["msg"], "已跳过本轮挑单");
  EXPECT_EQ(act({{"action", "submit_bids"}})["msg"], "尾货自由竞价已提交，等待老师统一撮合");
  teacher("settle_market");

  Json detail = server.get("/api/teacher/company?id=1").json();
  ASSERT_EQ(detail["stage"], 4) << detail.dump();
  Json wrong = rightReport(detail);
  // Adding 5 to revenue alone leaves exactly one wrong item, so the warning names only 营业收入.
  wrong["repRev"] = wrong["repRev"].get<int>() + 5;
  Json warned = act(wrong);
  EXPECT_EQ(warned["ok"], false);
  EXPECT_EQ(warned["msg"],
            "【首违不罚提示】以下科目核算有误：营业收入。请结合经营流水重新核对后再提交（本次免予罚款）。");
  Json passed = act(rightReport(detail));
  EXPECT_EQ(passed["ok"], true) << passed.dump();
  EXPECT_EQ(act(rightReport(detail))["msg"], "当前不在第 4 阶段（财务编报）");

  Json after = server.get("/api/teacher/company?id=1").json();
  EXPECT_EQ(after["stage"], 5);
  EXPECT_EQ(after["cash"], detail["cash"].get<int>() + 2);
  std::vector<std::string> actions;
  for (const Json& e : after["audit"]) actions.push_back(e["action"]);
  // Three reports were sent, but only two submit_report entries are expected.
  EXPECT_EQ(actions, (std::vector<std::string>{"register", "borrow_short", "finish_stage1", "buy_raw",
                                               "finish_stage2", "lock_ad", "skip_draft", "submit_bids",
                                               "submit_report", "submit_report"}));
}

}  // namespace
}  // namespace qintara::testing
