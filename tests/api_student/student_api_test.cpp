// The student endpoints through the real server: registration with the
// server's default PIN setting, actions in a class loaded from its file, the
// change reaching the student's event stream and the class file, and the log
// endpoint.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/new_game.h"
#include "support/live_server.h"
#include "base/json.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

namespace fs = std::filesystem;

Json regBody(const char* action, const char* person, const char* company, const char* pin = "") {
  return {{"action", action}, {"personName", person}, {"compName", company}, {"pin", pin}};
}

// A class in its first period with two one-person companies: "甲" (token
// tok-a, PIN 2468 stored in plain form as older files may hold it) and the
// bankrupt "乙" (token tok-b).
void writeStartedClass(const fs::path& dataDir) {
  Game g = newGame("c1", "一班", "simple");
  g.year = 1;
  g.half = 1;
  for (const char* name : {"甲", "乙"}) {
    Company c = newCompany(g.nextId++, CompanyMode::kSolo, name, "", g.rules);
    c.registered = true;
    c.stage = 1;
    Member m;
    m.role = Role::kCEO;
    m.name = std::string("老板") + name;
    m.pin = "2468";
    m.token = std::string(name) == "甲" ? "tok-a" : "tok-b";
    c.members[Role::kCEO] = m;
    c.log = {"[第1年] 开业"};
    g.companies.push_back(c);
  }
  g.companies[1].bankrupt = true;
  fs::create_directories(dataDir / "classes");
  std::ofstream(dataDir / "classes" / "c1.json") << toIndentedJSONText(Json(g));
  std::ofstream(dataDir / "active_class.txt") << "c1";
}

TEST(StudentApi, RegistrationReloginAndTheDefaultPinSetting) {
  LiveServer server(LiveServer::Config{{}, {{"QINTARA_DEFAULT_PIN", "4321"}}, std::nullopt});
  auto get = server.get("/api/register");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.json()["msg"], "请求格式错误");
  auto broken = httpRequest(server.port(), "POST", "/api/register", "{\"action\":");
  EXPECT_EQ(broken.json()["msg"], "请求格式错误");
  EXPECT_EQ(server.post("/api/register", Json{{"action", 5}}).json()["msg"], "请求格式错误");

  Json founded = server.post("/api/register", regBody("create_solo", "张三", "甲公司")).json();
  ASSERT_EQ(founded["ok"], true) << founded.dump();
  EXPECT_EQ(founded["msg"], "公司注册成功");
  const std::string first = founded["token"];
  EXPECT_EQ(first.size(), 24u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The member's PIN is the server's setting, not a fixed value.
  Json wrong = server.post("/api/register", regBody("relogin", "张三", "甲公司", "5068")).json();
  EXPECT_EQ(wrong["msg"], "4 位登录口令不正确，如忘记请联系老师重置");
  Json again = server.post("/api/register", regBody("relogin", "张三", "甲公司", "4321")).json();
  ASSERT_EQ(again["ok"], true) << again.dump();
  const std::string second = again["token"];
  EXPECT_NE(second, first);

  EXPECT_EQ(server.act({{"token", first}, {"action", "finish_stage1"}})["msg"], "登录状态已失效，请重新登录");
  EXPECT_EQ(server.act({{"token", second}, {"action", "finish_stage1"}})["msg"], "老师尚未宣布正式开局，请等待");
  EXPECT_EQ(server.get("/api/act").json()["msg"], "请求格式错误");

  EXPECT_EQ(server.get("/api/logs?token=" + first).json()["msg"], "未登录");
  EXPECT_EQ(server.get("/api/logs").json()["msg"], "未登录");
  Json logs = server.get("/api/logs?token=" + second).json();
  ASSERT_EQ(logs["ok"], true);
  EXPECT_EQ(logs["msg"], "ok");
  ASSERT_EQ(logs["log"].size(), 1u);
  EXPECT_EQ(logs["log"][0], "[筹备期] 一人有限责任公司「甲公司」工商注册成立！实收资本 115万（现金 100万 + 初始产线）");
  ASSERT_EQ(logs["audit"].size(), 1u);
  EXPECT_EQ(logs["audit"][0]["action"], "register");
  EXPECT_EQ(logs["audit"][0]["actor"], "张三");
}

TEST(StudentApi, AnActionChangesTheBooksTheStreamAndTheClassFile) {
  TempDir dir;
  writeStartedClass(dir.path());
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});

  EventStream stream(server.port(), "/events?token=tok-a");
  auto before = stream.waitFor([](const Json& d) { return d.contains("me") && d["me"].is_object(); });
  ASSERT_TRUE(before.has_value()) << stream.rawText();
  const int64_t version = (*before)["version"];
  const int cash = (*before)["me"]["cash"];

  EXPECT_EQ(server.act({{"token", "tok-a"}, {"action", "borrow_short"}, {"n", "10"}})["msg"], "请求格式错误");
  Json borrowed = server.act({{"token", "tok-a"}, {"action", "borrow_short"}, {"n", 10}});
  ASSERT_EQ(borrowed["ok"], true) << borrowed.dump();
  EXPECT_EQ(borrowed["msg"], "短期贷款 +10万成功");
  EXPECT_EQ(borrowed.size(), 2u);  // ok and msg only

  auto after = stream.waitFor([&](const Json& d) { return d["me"].is_object() && d["me"]["cash"] == cash + 10; });
  ASSERT_TRUE(after.has_value());
  EXPECT_GT((*after)["version"].get<int64_t>(), version);

  Json logs = server.get("/api/logs?token=tok-a").json();
  EXPECT_EQ(logs["log"].back(), "[第1年] 申请短期贷款 10万（利率 3%/期，剩余 1 期到期），现金增至 110万");
  EXPECT_EQ(logs["audit"].back()["action"], "borrow_short");
  EXPECT_EQ(logs["audit"].back()["role"], "CEO");
  EXPECT_EQ(logs["audit"].back()["actor"], "老板甲");

  // A bankrupt company cannot act but still reads its whole record.
  EXPECT_EQ(server.act({{"token", "tok-b"}, {"action", "finish_stage1"}})["msg"],
            "本公司已处于破产保护状态，请联系老师处理");
  Json bankruptLogs = server.get("/api/logs?token=tok-b").json();
  EXPECT_EQ(bankruptLogs["ok"], true);
  EXPECT_EQ(bankruptLogs["log"].size(), 1u);

  // The plain PIN of the old file was hashed on loading and still works.
  Json relogin = server.post("/api/register", Json{{"action", "relogin"}, {"compName", "甲"},
                                                   {"personName", "老板甲"}, {"pin", "2468"}}).json();
  EXPECT_EQ(relogin["ok"], true) << relogin.dump();

  ASSERT_EQ(server.interrupt(), 0);
  std::ifstream file(dir.path() / "classes" / "c1.json");
  std::stringstream text;
  text << file.rdbuf();
  auto saved = decodeRecordText<Game>(text.str());
  ASSERT_TRUE(saved.ok()) << saved.error();
  const Company& a = saved->companies.at(0);
  ASSERT_EQ(a.loans.size(), 1u);
  EXPECT_EQ(a.loans[0].principal, 10);
  EXPECT_EQ(a.cash, cash + 10);
  EXPECT_EQ(a.ops, 1);
  EXPECT_NE(a.members.at(Role::kCEO).pin, "2468");
}

}  // namespace
}  // namespace qintara::testing
