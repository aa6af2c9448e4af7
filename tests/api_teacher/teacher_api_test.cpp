// The teacher endpoints through the real server: the command frame over HTTP,
// the company detail and the results download, and one whole period played
// through the API alone.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/live_server.h"
#include "support/right_report.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

// The download's header row, 21 columns ending in a newline; for an empty class the whole file is
// this row after the UTF-8 byte order mark.
constexpr const char* kCsvHeader =
    "排名,公司名称,架构,学号,学生姓名,担任角色,个人操作次数,货币资金,应收账款,存货价值,固定资产净值,总资产,"
    "总负债,实收资本,未分配利润,所有者权益,累计税务罚款,报表一次通过率%,资产负债率%,净资产收益率%,综合得分\n";

// A GET, truncated JSON and a field of the wrong type (n given as the string "3") all get the same
// format error, while a well-formed unknown command gets its own message; command names are
// matched case-sensitively, so RESET is unknown.
TEST(TeacherApi, FrameRefusesBadRequestsAndUnknownCommands) {
  LiveServer server;
  Json get = server.get("/api/teacher").json();
  EXPECT_EQ(get, Json({{"ok", false}, {"msg", "请求格式错误"}}));

  HttpOptions withToken;
  // The raw request carries the teacher's CSRF token, so the truncated body is the only thing
  // wrong with it.
  withToken.headers["X-CSRF-Token"] = server.teacherToken();
  auto broken = httpRequest(server.port(), "POST", "/api/teacher", "{\"cmd\":", withToken);
  EXPECT_EQ(broken.json()["msg"], "请求格式错误");
  EXPECT_EQ(server.teacher({{"cmd", "reset"}, {"n", "3"}})["msg"], "请求格式错误");
  EXPECT_EQ(server.teacher({{"cmd", "RESET"}})["msg"], "未知管理命令");

  Json ok = server.teacher({{"cmd", "broadcast"}, {"text", "大家好"}});
  EXPECT_EQ(ok, Json({{"ok", true}, {"msg", "广播已发送"}}));
}

TEST(TeacherApi, EmptyClassExportsTheHeaderAndDetailRefusesBadIds) {
  LiveServer server;
  auto csv = server.get("/api/export.csv");
  EXPECT_EQ(csv.status, 200);
  EXPECT_EQ(csv.header("content-type"), "text/csv; charset=utf-8");
  // With no class created, the file name uses default with year 0 and period 0.
  EXPECT_EQ(csv.header("content-disposition"), "attachment; filename=\"ERP_default_Y0_P0.csv\"");
  EXPECT_EQ(csv.body, std::string("\xEF\xBB\xBF") + kCsvHeader);
  // A non-numeric id, a missing id and id 0 all come back as an unknown company.
  for (const char* target : {"/api/teacher/company?id=abc", "/api/teacher/company", "/api/teacher/company?id=0"}) {
    EXPECT_EQ(server.get(target).json(), Json({{"ok", false}, {"msg", "公司不存在"}})) << target;
  }
}

TEST(TeacherApi, AWholePeriodIsPlayableThroughTheApi) {
  LiveServer server;
  Json founded = server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "张三"},
                                                   {"compName", "甲公司"}, {"pin", ""}})
                     .json();
  ASSERT_EQ(founded["ok"], true) << founded;
  const std::string token = founded["token"];
  // One company may act once per 120 ms.
  auto act = [&](Json request) {
    // Waiting 130 ms keeps each action 10 ms past the 120 ms limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    request["token"] = token;
    return server.act(request);
  };
  Json added = server.teacher({{"cmd", "add_ai"}, {"n", 1}});
  ASSERT_EQ(added["msg"], "已添加 1 家 AI 电脑对手");

  EXPECT_EQ(server.teacher({{"cmd", "next_period"}})["msg"], "已进入 第1年");
  ASSERT_EQ(act({{"action", "finish_stage1"}})["ok"], true);
  Json ask = server.teacher({{"cmd", "start_market"}});
  EXPECT_EQ(ask["needConfirm"], true) << ask;
  // Having finished only stage 1, the company is still behind, so opening the market asks for
  // confirmation and names the company.
  EXPECT_EQ(ask["msg"], "仍有 1 家企业停留在阶段1/2（甲公司），确认要强制开盘吗？");
  Json stage2 = act({{"action", "finish_stage2"}});
  ASSERT_EQ(stage2["ok"], true) << stage2;
  ASSERT_EQ(act({{"action", "lock_ad"}, {"n", 0}})["ok"], true);

  // The AI company advertised and picks first; then the student's turn.
  EXPECT_EQ(server.teacher({{"cmd", "start_market"}})["msg"], "已开启市场【轮流挑单】");
  // Even with force, a second opening is refused once the market has opened.
  Json again = server.teacher({{"cmd", "start_market"}, {"force", true}});
  EXPECT_EQ(again, Json({{"ok", false}, {"msg", "本期市场已开启过，不能重复开盘"}})) << "no second pool over the first picks";
  Json skipped = act({{"action", "skip_draft"}});
  ASSERT_EQ(skipped["ok"], true) << skipped;
  // A bid of quantity 0 at price 0 is accepted as a submission.
  Json bid = act({{"action", "submit_bids"}, {"qtyP1", 0}, {"priceP1", 0}});
  ASSERT_EQ(bid["ok"], true) << bid;
  EXPECT_EQ(server.teacher({{"cmd", "settle_market"}})["msg"], "市场已结算，进入第 4 阶段财务编报");

  // The teacher's detail view holds the books the report must match.
  Json detail = server.get("/api/teacher/company?id=1").json();
  ASSERT_EQ(detail["ok"], true);
  EXPECT_EQ(detail["stage"], 4);
  // rightReport builds the report from the detail's books, so the detail has to be fetched at
  // stage 4, after settlement.
  Json report = act(rightReport(detail));
  ASSERT_EQ(report["ok"], true) << report;

  // Once the report is accepted, next_period asks for no confirmation; the company returns to
  // stage 1 with one period in its history.
  EXPECT_EQ(server.teacher({{"cmd", "next_period"}})["msg"], "已进入 第2年") << "no question once settled";
  Json after = server.get("/api/teacher/company?id=1").json();
  EXPECT_EQ(after["stage"], 1);
  EXPECT_EQ(after["history"].size(), 1u);

  auto csv = server.get("/api/export.csv");
  // After the move, the file name carries year 2, period 1.
  EXPECT_EQ(csv.header("content-disposition"), "attachment; filename=\"ERP_default_Y2_P1.csv\"");
  // The empty field between the structure and the student's name is the student number, which was
  // never registered.
  EXPECT_NE(csv.body.find(",甲公司,一人有限责任公司,,张三,董事兼总经理,"), std::string::npos) << csv.body;
  EXPECT_NE(csv.body.find(",AI竞品企业02,AI电脑对手,,AI机器人,董事兼总经理,"), std::string::npos);
  // 100.0 is the one-decimal first-time pass rate.
  EXPECT_NE(csv.body.find(",100.0,"), std::string::npos) << "the report passed first time";
}

}  // namespace
}  // namespace qintara::testing
