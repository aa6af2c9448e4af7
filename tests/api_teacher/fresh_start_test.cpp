// A practice period, then a clean start with the same companies: the
// practice is kept as a slot that loads, every company is back at its
// founding state with its name, members, roles and PINs, and every page,
// token and PIN works on without a reload. When the practice cannot be
// saved, nothing changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/class_play.h"
#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

std::string token(const Json& reply) {
  EXPECT_EQ(reply["ok"], true) << reply;
  return reply.value("token", "");
}

struct Practice {
  LiveServer server;
  std::string ceo, cfo, solo;

  Practice() {
    EXPECT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
    Json founded = server.post("/api/register", Json{{"action", "create_trio"}, {"personName", "李四"}, {"studentId", "2024002"},
                                                     {"role", "CEO"}, {"compName", "星光科技"}, {"motto", "稳中求进"},
                                                     {"pin", "1357"}}).json();
    ceo = token(founded);
    cfo = token(server.post("/api/register", Json{{"action", "join_trio"}, {"personName", "钱七"}, {"role", "CFO"},
                                                  {"inviteCode", founded["inviteCode"]}, {"pin", "2468"}}).json());
    solo = token(server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "张三"}, {"compName", "独行工作室"},
                                                   {"pin", "1122"}}).json());
    EXPECT_EQ(server.teacher({{"cmd", "add_ai"}, {"n", 1}})["ok"], true);
    // The practice: a period with a loan, a line, a rule edit kept by the class.
    EXPECT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
    EXPECT_EQ(actSpaced(server, cfo, {{"action", "borrow_short"}, {"n", 30}})["ok"], true);
    EXPECT_EQ(actSpaced(server, cfo, {{"action", "finish_stage1"}})["ok"], true);
    EXPECT_EQ(actSpaced(server, ceo, {{"action", "build_line"}, {"strParam", "semi"}})["ok"], true);
    EXPECT_EQ(actSpaced(server, solo, {{"action", "borrow_short"}, {"n", 10}})["ok"], true);
  }

  Json detail(int id) const { return server.get("/api/teacher/company?id=" + std::to_string(id)).json(); }
};

TEST(FreshStart, PracticeIsKeptAsASlotAndEveryCompanyStartsAgainWithItsPeopleAndPages) {
  Practice p;
  LiveServer& server = p.server;
  const Json before = p.detail(1);
  ASSERT_EQ(before["cash"], 100 + 30 - 30) << "practice figures: a loan of 30 and a line of 30";

  EventStream page(server.port(), "/events?token=" + p.cfo);
  ASSERT_TRUE(page.waitFor([](const Json& v) { return v["me"].is_object() && v["year"] == 1; }).has_value());

  Json restarted = server.teacher({{"cmd", "restart_companies"}});
  ASSERT_EQ(restarted["ok"], true) << restarted;
  const std::string prefix = "已保留企业与成员重新开始，练习局已存为存档：";
  const std::string msg = restarted["msg"];
  ASSERT_EQ(msg.rfind(prefix, 0), 0u) << msg;
  const std::string slot = msg.substr(prefix.size());
  EXPECT_EQ(slot.rfind("练习局_第1年_", 0), 0u) << slot;

  // The open page shows the new start without reconnecting.
  auto fresh = page.waitFor([](const Json& v) { return v["year"] == 0 && v["me"].is_object(); });
  ASSERT_TRUE(fresh.has_value()) << "the page was not told of the new start";
  const Json& me = (*fresh)["me"];
  EXPECT_EQ(me["name"], "星光科技");
  EXPECT_EQ((*fresh)["myRole"], "CFO");
  EXPECT_EQ(me["stage"], 0);
  EXPECT_EQ(me["cash"], 100);

  // Every company at its founding state, with its own id, name, motto and members.
  for (int id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    const Json d = p.detail(id);
    ASSERT_EQ(d["ok"], true) << d;
    EXPECT_EQ(d["stage"], 0);
    EXPECT_EQ(d["cash"], 100);
    EXPECT_EQ(d["paidInCapital"], 115);
    EXPECT_EQ(d["retained"], 0);
    EXPECT_EQ(d["loans"], Json::array());
    EXPECT_EQ(d["lines"].size(), 1u);
    EXPECT_EQ(d["history"], Json::array());
  }
  EXPECT_EQ(p.detail(1)["name"], "星光科技");
  EXPECT_EQ(p.detail(2)["name"], "独行工作室");
  EventStream console(server.port(), "/events?role=teacher");
  auto doc = console.waitFor([](const Json& d) { return d.contains("companies"); });
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["year"], 0);
  ASSERT_EQ((*doc)["companies"].size(), 3u);
  const Json& team = (*doc)["companies"][0];
  EXPECT_EQ(team["registered"], true);
  ASSERT_EQ(team["members"].size(), 2u);
  EXPECT_EQ(team["members"][0]["name"], "李四");
  EXPECT_EQ(team["members"][0]["studentId"], "2024002");
  EXPECT_EQ(team["members"][0]["ops"], 0) << "the practice's operations do not count";
  EXPECT_EQ((*doc)["companies"][2]["isAi"], true);

  // Tokens and PINs work on: the graded run starts and everyone acts.
  ASSERT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
  EXPECT_EQ(actSpaced(server, p.cfo, {{"action", "borrow_short"}, {"n", 20}})["ok"], true);
  EXPECT_EQ(actSpaced(server, p.solo, {{"action", "finish_stage1"}})["ok"], true);
  Json relogin = server.post("/api/register", Json{{"action", "relogin"}, {"compName", "星光科技"}, {"personName", "李四"},
                                                   {"pin", "1357"}}).json();
  EXPECT_EQ(relogin["ok"], true) << relogin;
  EXPECT_EQ(p.detail(1)["cash"], 120);

  // The practice loads from its slot as it was.
  Json loaded = server.teacher({{"cmd", "load_slot"}, {"text", slot}});
  ASSERT_EQ(loaded["ok"], true) << loaded;
  const Json practice = p.detail(1);
  EXPECT_EQ(practice["cash"], before["cash"]);
  EXPECT_EQ(practice["loans"], before["loans"]);
  EXPECT_EQ(practice["lines"], before["lines"]);
}

TEST(FreshStart, APracticeThatCannotBeSavedLeavesTheClassAsItWas) {
  Practice p;
  // The slots folder is taken by a file: no slot can be written there.
  const auto slots = p.server.dataDir() / "slots";
  std::filesystem::remove_all(slots);
  std::ofstream(slots) << "not a folder";
  const Json before = p.detail(1);

  Json refused = p.server.teacher({{"cmd", "restart_companies"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["msg"].get<std::string>().rfind("练习局未能存档，未重新开始：", 0), 0u) << refused["msg"];
  const Json after = p.detail(1);
  EXPECT_EQ(after["stage"], before["stage"]);
  EXPECT_EQ(after["cash"], before["cash"]);
  EXPECT_EQ(after["loans"], before["loans"]);
  EXPECT_EQ(actSpaced(p.server, p.cfo, {{"action", "finish_stage1"}})["msg"], "当前不在第 1 阶段") << "still in the practice";
}

}  // namespace
}  // namespace qintara::testing
