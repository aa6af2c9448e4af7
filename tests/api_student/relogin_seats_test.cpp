// The quick way back after a lab computer restarts with its browser storage
// wiped: the class list of companies and seats taken, served to anyone, and a
// re-login with the seat picked from it and the PIN.
#include <gtest/gtest.h>

#include <string>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

TEST(ReloginSeats, TheClassListLeadsBackToTheSeat) {
  LiveServer server;
  ASSERT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  Json solo = server.post("/api/register", {{"action", "create_solo"}, {"personName", "张三"}, {"studentId", "2601001"},
                                            {"compName", "甲公司"}, {"pin", "1357"}}).json();
  ASSERT_EQ(solo["ok"], true) << solo;
  Json group = server.post("/api/register", {{"action", "create_trio"}, {"personName", "李四"}, {"role", "CFO"},
                                             {"compName", "乙小组"}, {"pin", "2468"}}).json();
  ASSERT_EQ(group["ok"], true) << group;

  HttpResult listed = server.get("/api/seats");
  ASSERT_EQ(listed.status, 200);
  EXPECT_EQ(listed.json(), Json::parse(R"({"ok":true,"msg":"","companies":[
      {"id":1,"name":"甲公司","seats":["CEO"]},{"id":2,"name":"乙小组","seats":["CFO"]}]})"));
  const std::string token = solo["token"];
  for (const std::string& secret : {std::string("张三"), std::string("2601001"), std::string("pbkdf2"), token})
    EXPECT_EQ(listed.body.find(secret), std::string::npos) << secret;

  Json back = server.post("/api/register", {{"action", "relogin"}, {"compId", "2"}, {"role", "CFO"}, {"pin", "2468"}}).json();
  ASSERT_EQ(back["ok"], true) << back;
  EXPECT_EQ(back["msg"], "身份验证通过，已恢复企业数据");
  EventStream page(server.port(), "/events?token=" + back["token"].get<std::string>());
  auto view = page.waitFor([](const Json& d) { return d["me"].is_object(); });
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["me"]["name"], "乙小组");
  EXPECT_EQ((*view)["myRole"], "CFO");

  Json wrong = server.post("/api/register", {{"action", "relogin"}, {"compId", "1"}, {"role", "CEO"}, {"pin", "0000"}}).json();
  EXPECT_EQ(wrong, Json({{"ok", false}, {"msg", "4 位登录口令不正确，如忘记请联系老师重置"}}));
}

}  // namespace
}  // namespace qintara::testing
