// Finding a member by login token follows every change of the seats: new
// seats, a team mate joining, a re-login, a company removed, a demonstration
// company, a save slot restored and a class reset.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace qintara::testing {
namespace {

// Whether the token opens its member's log: the one request that finds a seat
// in any stage of the game.
bool seated(const LiveServer& server, const std::string& token) {
  return server.get("/api/logs?token=" + token).json()["ok"] == true;
}

std::string registered(const LiveServer& server, const Json& body) {
  Json reply = server.post("/api/register", body).json();
  EXPECT_EQ(reply["ok"], true) << reply;
  return reply.value("token", "");
}

TEST(SeatLookup, FollowsEveryChangeOfTheSeats) {
  LiveServer server;
  ASSERT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  const std::string solo = registered(server, {{"action", "create_solo"}, {"personName", "张三"}, {"compName", "甲"}, {"pin", "1357"}});
  Json trio = server.post("/api/register", {{"action", "create_trio"}, {"personName", "李四"}, {"compName", "乙"},
                                            {"role", "CEO"}}).json();
  ASSERT_EQ(trio["ok"], true) << trio;
  const std::string mate = registered(server, {{"action", "join_trio"}, {"personName", "王五"}, {"role", "CFO"},
                                               {"inviteCode", trio["inviteCode"]}});
  EXPECT_TRUE(seated(server, solo));
  EXPECT_TRUE(seated(server, trio["token"]));
  EXPECT_TRUE(seated(server, mate));
  EXPECT_FALSE(seated(server, "no-such-token"));

  // A re-login gives the seat a new token; the old one no longer opens it.
  const std::string again = registered(server, {{"action", "relogin"}, {"personName", "张三"}, {"compName", "甲"}, {"pin", "1357"}});
  EXPECT_TRUE(seated(server, again));
  EXPECT_FALSE(seated(server, solo));

  // Removing the first company moves every later one up the list.
  ASSERT_EQ(server.teacher({{"cmd", "kick"}, {"compId", 1}})["ok"], true);
  EXPECT_FALSE(seated(server, again));
  EXPECT_TRUE(seated(server, trio["token"]));
  EXPECT_TRUE(seated(server, mate));

  Json demo = server.teacher({{"cmd", "demo_setup"}});
  ASSERT_EQ(demo["ok"], true) << demo;
  EXPECT_TRUE(seated(server, demo["demoToken"]));

  // A slot restored brings back the seats it holds, and only those.
  ASSERT_EQ(server.teacher({{"cmd", "save_slot"}, {"text", "课前"}})["ok"], true);
  const std::string late = registered(server, {{"action", "create_solo"}, {"personName", "赵六"}, {"compName", "丙"}});
  EXPECT_TRUE(seated(server, late));
  ASSERT_EQ(server.teacher({{"cmd", "load_slot"}, {"text", "课前"}})["ok"], true);
  EXPECT_FALSE(seated(server, late));
  EXPECT_TRUE(seated(server, mate));

  ASSERT_EQ(server.teacher({{"cmd", "reset"}})["ok"], true);
  EXPECT_FALSE(seated(server, mate));
  EXPECT_FALSE(seated(server, demo["demoToken"]));
}

}  // namespace
}  // namespace qintara::testing
