// Peer rating through the real server: only team mates, one rating per pair
// (a second one replaces the first), never shown to the rated student, and
// refused once the teacher closes it; the grade book counts what was given.
#include <gtest/gtest.h>

#include <string>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

struct Team {
  std::string ceo, cfo, cmo;
};

std::string token(const Json& reply) {
  EXPECT_EQ(reply["ok"], true) << reply;
  return reply.value("token", "");
}

Team foundTeam(LiveServer& server, const std::string& company, const std::string& prefix, bool withCmo) {
  Json ceo = server.post("/api/register", Json{{"action", "create_trio"}, {"personName", prefix + "甲"}, {"role", "CEO"},
                                               {"compName", company}}).json();
  Team t;
  t.ceo = token(ceo);
  auto join = [&](const char* role, const char* name) {
    return token(server.post("/api/register", Json{{"action", "join_trio"}, {"personName", prefix + name}, {"role", role},
                                                   {"inviteCode", ceo["inviteCode"]}}).json());
  };
  t.cfo = join("CFO", "乙");
  if (withCmo) t.cmo = join("CMO", "丙");
  return t;
}

Json rate(const LiveServer& server, const std::string& from, const std::string& seat, int stars) {
  return server.post("/api/peer", Json{{"token", from}, {"rated", seat}, {"stars", stars}}).json();
}

Json given(const LiveServer& server, const std::string& from) { return server.get("/api/peer?token=" + from).json(); }

const Json* gradeOf(const Json& grades, const std::string& name) {
  for (const Json& s : grades["students"])
    if (s["name"] == name) return &s;
  return nullptr;
}

TEST(PeerRating, OnlyTeamMatesOnePerPairHiddenFromTheRatedAndClosedByTheTeacher) {
  LiveServer server;
  ASSERT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  const Team star = foundTeam(server, "星光", "星", true);
  const Team moon = foundTeam(server, "月影", "月", false);  // two members: no CMO seated
  const std::string solo = token(server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "独行"},
                                                                  {"compName", "独行工作室"}}).json());

  EXPECT_EQ(rate(server, star.ceo, "CFO", 4)["msg"], "组内互评未开启或已关闭") << "closed until the teacher opens it";
  ASSERT_EQ(server.teacher({{"cmd", "set_peer_rating"}, {"n", 1}})["ok"], true);

  struct Case {
    const char* what;
    std::string from;
    std::string seat;
    int stars;
    const char* msg;
  };
  const Case refused[] = {
      {"oneself", star.ceo, "CEO", 4, "只能为本公司的队友评分"},
      {"an empty seat", moon.ceo, "CMO", 4, "只能为本公司的队友评分"},
      {"a one-person company", solo, "CFO", 4, "只能为本公司的队友评分"},
      {"an unknown seat", star.ceo, "CTO", 4, "只能为本公司的队友评分"},
      {"no stars", star.ceo, "CFO", 0, "评分须为 1～5 分"},
      {"six stars", star.ceo, "CFO", 6, "评分须为 1～5 分"},
      {"no login", "", "CFO", 4, "登录状态已失效，请重新登录"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Json r = rate(server, c.from, c.seat, c.stars);
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["msg"], c.msg);
  }

  // The team of three: CEO rates CFO twice (the second replaces the first),
  // CMO rates CFO, CFO rates CEO. The other team's CEO rates its CFO.
  EXPECT_EQ(rate(server, star.ceo, "CFO", 2)["msg"], "已保存对队友的评分");
  EXPECT_EQ(rate(server, star.ceo, "CFO", 5)["ok"], true);
  EXPECT_EQ(rate(server, star.cmo, "CFO", 4)["ok"], true);
  EXPECT_EQ(rate(server, star.cfo, "CEO", 3)["ok"], true);
  EXPECT_EQ(rate(server, moon.ceo, "CFO", 1)["ok"], true);

  // A member sees the stars they gave, and their team mates only.
  Json ceoGave = given(server, star.ceo);
  EXPECT_EQ(ceoGave["open"], true);
  EXPECT_EQ(ceoGave["teammates"], Json::parse(R"([{"role":"CFO","name":"星乙","stars":5},{"role":"CMO","name":"星丙","stars":0}])"));
  // The rated CFO sees what it gave, nothing of what it received: neither
  // on its own list nor in its page's view.
  Json cfoGave = given(server, star.cfo);
  EXPECT_EQ(cfoGave["teammates"], Json::parse(R"([{"role":"CEO","name":"星甲","stars":3},{"role":"CMO","name":"星丙","stars":0}])"));
  EventStream page(server.port(), "/events?token=" + star.cfo);
  auto view = page.waitFor([](const Json& v) { return v["me"].is_object(); });
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ((*view)["peerRatingOpen"], true);
  const std::string text = view->dump();
  EXPECT_EQ(text.find("stars"), std::string::npos) << "no rating reaches the student's view";
  EXPECT_EQ(text.find("peerRatings"), std::string::npos);

  // The console counts the ratings given of those the seated team mates owe.
  EventStream console(server.port(), "/events?role=teacher");
  auto doc = console.waitFor([](const Json& d) { return d.contains("peerRating") && d["peerRating"]["given"] == 4; });
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["peerRating"], Json::parse(R"({"open":true,"given":4,"expected":8})"));

  ASSERT_EQ(server.teacher({{"cmd", "set_peer_rating"}, {"n", 0}})["msg"], "已关闭组内互评");
  Json late = rate(server, star.cmo, "CEO", 5);
  EXPECT_EQ(late["ok"], false);
  EXPECT_EQ(late["msg"], "组内互评未开启或已关闭");
  EXPECT_EQ(given(server, star.cmo)["open"], false);

  // The grade book: the mean of the ratings kept, and how many rated.
  Json grades = server.get("/api/teacher/grades").json();
  struct Mean {
    const char* name;
    Json mean;
    int count;
  };
  for (const Mean& m : {Mean{"星乙", 4.5, 2}, Mean{"星甲", 3.0, 1}, Mean{"星丙", nullptr, 0}, Mean{"月乙", 1.0, 1},
                        Mean{"独行", nullptr, 0}}) {
    SCOPED_TRACE(m.name);
    const Json* g = gradeOf(grades, m.name);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ((*g)["peerMean"], m.mean);
    EXPECT_EQ((*g)["peerCount"], m.count);
  }
}

}  // namespace
}  // namespace qintara::testing
