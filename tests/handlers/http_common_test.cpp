// Request reading, replies, text cleaning and the teacher-side access rules,
// with requests built in memory and the peer address injected.
#include "handlers/http_common.h"

#include <gtest/gtest.h>

#include "game/records_json.h"

namespace qintara {
namespace {

http::Incoming request(bhttp::verb verb, std::string body = "", const char* peer = "127.0.0.1",
                       const char* host = "127.0.0.1:8080") {
  http::Incoming in;
  in.msg = http::Request{verb, "/api/teacher", 11};
  in.msg.set(bhttp::field::host, host);
  in.msg.body() = std::move(body);
  in.peer = asio::ip::make_address(peer);
  return in;
}

TEST(CleanText, FollowsTheCleaningRules) {
  struct Case {
    std::string in;
    int limit;
    std::string out;
  } cases[] = {
      {"  张\t三  ", 8, "张三"},
      {"ab   cd", 4, "ab"},                       // limit reached after two spaces, then trimmed
      {"\"'<>\\`\x01\x7f\n", 0, ""},              // only dropped characters
      {"\u3000\u00a0名字\u3000", 0, "名字"},       // ideographic and no-break spaces trimmed
      {"a\xff" "b", 0, "a\xEF\xBF\xBD" "b"},      // a bad byte becomes U+FFFD and counts
      {"一二三四五六七八九十", 8, "一二三四五六七八"},  // code points, not bytes
      {"x y", -1, "x y"},
      {"<img src=x onerror=alert(1)>", 14, "img src=x oner"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanText(c.in, c.limit), c.out) << c.in;
}

TEST(ReadJSON, AcceptsOnlyPostAndOneValueWithinTheLimit) {
  EXPECT_EQ(readJSON(request(bhttp::verb::get, "{}")).error(), "method");
  auto trailing = readJSON(request(bhttp::verb::post, "{\"a\":1} trailing garbage"));
  ASSERT_TRUE(trailing);
  EXPECT_EQ((*trailing)["a"], 1);
  EXPECT_FALSE(readJSON(request(bhttp::verb::post, "{\"a\":")));
  EXPECT_FALSE(readJSON(request(bhttp::verb::post, "")));
  // A value cut off by the 256 KiB limit is malformed.
  std::string big = "{\"a\":\"" + std::string(300000, 'x') + "\"}";
  EXPECT_FALSE(readJSON(request(bhttp::verb::post, big)));
  // Deep nesting and invalid UTF-8 fail cleanly.
  EXPECT_FALSE(readJSON(request(bhttp::verb::post, std::string(100000, '['))));
  EXPECT_FALSE(readJSON(request(bhttp::verb::post, "{\"a\":\"\xff\"}")));
}

TEST(RecordJSON, DecodingIsTolerantButTypeStrict) {
  // Unknown keys ignored, null and missing read as zero values.
  auto member = decodeRecordText<Member>(R"({"role":"CEO","name":null,"extra":[1,2],"ops":3})");
  ASSERT_TRUE(member);
  EXPECT_EQ(member->name, "");
  EXPECT_EQ(member->ops, 3);
  for (const char* bad : {R"({"ops":"3"})", R"({"ops":1.5})", R"({"ops":2147483648})", R"([1,2])", R"({"name":5})"})
    EXPECT_FALSE(decodeRecordText<Member>(bad)) << bad;
  EXPECT_TRUE(decodeRecordText<Member>(R"({"ops":-2147483648})"));
}

TEST(RecordJSON, GameRoundTripKeepsKeyOrderAndOmitsEmpties) {
  Game g;
  g.schemaVer = 2;
  g.classId = "c";
  g.timerPausedRem = 0;
  Company c;
  c.id = 1;
  c.members[Role::kCMO] = Member{Role::kCMO, "乙", "", "", "", 0};
  c.members[Role::kCEO] = Member{Role::kCEO, "甲", "S1", "", "tok", 2};
  c.snapshots = c.snapshots.with(1, CompanyRecord{});
  c.lastOp = 99;
  c.log = {"a\"b\\c\n\t\x01<&>\u2028", "中文\xff"};
  c.lines.push_back(ProdLine{1, "manual", 15, 3, 5, 0, 0});
  g.companies.push_back(c);
  Json j = g;
  std::string text = toJSONText(j);
  EXPECT_EQ(text.rfind("{\"schemaVer\":2,\"classId\":\"c\",\"className\":\"\",\"year\":0,\"half\":0,", 0), 0u);
  EXPECT_EQ(text.find("timerPausedRem"), std::string::npos);
  EXPECT_EQ(text.find("inviteCode"), std::string::npos);
  EXPECT_EQ(text.find("snapshots"), std::string::npos);
  EXPECT_EQ(text.find("lastOp"), std::string::npos);
  // Map keys are written in sorted order, empty member strings left out.
  EXPECT_NE(text.find("\"members\":{\"CEO\":{\"role\":\"CEO\",\"name\":\"甲\",\"studentId\":\"S1\",\"token\":\"tok\","
                      "\"ops\":2},\"CMO\":{\"role\":\"CMO\",\"name\":\"乙\",\"ops\":0}}"),
            std::string::npos)
      << text;
  // The direct writers give exactly the text of the Json form.
  EXPECT_EQ(toJSONText(g), text);
  EXPECT_EQ(toIndentedJSONText(g), toIndentedJSONText(j));
  auto back = decodeRecordText<Game>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(toJSONText(Json(*back)), text);
  EXPECT_TRUE(back->companies[0].snapshots.empty());
  EXPECT_EQ(back->companies[0].lastOp, 0);
  // Lists written as null read back empty.
  Json withNulls = j;
  withNulls["companies"][0]["log"] = nullptr;
  withNulls["news"] = nullptr;
  auto nulls = decodeRecord<Game>(withNulls);
  ASSERT_TRUE(nulls);
  EXPECT_TRUE(nulls->news.empty());
}

TEST(RecordJSON, EnumerationsAreWrittenAsTheirTextForms) {
  struct Case {
    const char* marketPhase;
    const char* groupMode;
    const char* mode;
    const char* writtenBack;  // the three as written back, joined by '|'
  } cases[] = {
      {"idle", "solo", "solo", "idle|solo|solo"},
      {"draft", "trio", "trio", "draft|trio|trio"},
      {"bidding", "mixed", "trio", "bidding|mixed|trio"},
      {"closed", "mixed", "solo", "closed|mixed|solo"},
      {"", "", "", "||"},
      // Only a hand-edited file holds another text: it reads as unset.
      {"open", "ai", "ai", "||"},
  };
  for (const Case& c : cases) {
    Json j = {{"marketPhase", c.marketPhase}, {"groupMode", c.groupMode}, {"companies", {{{"mode", c.mode}}}}};
    auto game = decodeRecord<Game>(j);
    ASSERT_TRUE(game) << c.marketPhase;
    const Json back = *game;
    EXPECT_EQ(back["marketPhase"].get<std::string>() + "|" + back["groupMode"].get<std::string>() + "|" +
                  back["companies"][0]["mode"].get<std::string>(),
              c.writtenBack);
    EXPECT_EQ(toJSONText(*game), toJSONText(back));
  }
  EXPECT_FALSE(decodeRecordText<Game>(R"({"marketPhase":3})"));
}

// The screen's choice is kept in the class file as its text form and left out
// while the screen chooses by the market phase. A hand-edited text the screen
// does not know reads as that automatic choice, which is what the screen made
// of it before, and the class loads.
TEST(RecordJSON, ScreenViewIsWrittenAsItsTextFormAndLeftOutWhenAutomatic) {
  const struct {
    const char* stored;
    ScreenView read;
    const char* writtenBack;  // null: the key is left out
  } cases[] = {
      {"race", ScreenView::kRace, "race"},
      {"board", ScreenView::kBoard, "board"},
      {"", ScreenView::kNone, nullptr},
      {"chart", ScreenView::kNone, nullptr},
      {"RACE", ScreenView::kNone, nullptr},
  };
  for (const auto& c : cases) {
    auto game = decodeRecord<Game>(Json{{"screenView", c.stored}});
    ASSERT_TRUE(game) << c.stored;
    EXPECT_EQ(game->screenView, c.read) << c.stored;
    const Json back = *game;
    if (c.writtenBack) {
      EXPECT_EQ(back["screenView"], c.writtenBack);
    } else {
      EXPECT_FALSE(back.contains("screenView")) << c.stored;
    }
    EXPECT_EQ(toJSONText(*game), toJSONText(back)) << c.stored;
  }
  EXPECT_FALSE(decodeRecordText<Game>(R"({"screenView":1})"));
}

// Every seat a file names (a member's key and role, the seat that filed a
// report, the rater and the rated) reads as its role and is written back as
// the same text, through the Json form and the direct writer alike.
TEST(RecordJSON, RolesAreReadAndWrittenBackAsTheirTexts) {
  const Json stored = {
      {"companies",
       {{{"mode", "trio"},
         {"members",
          {{"CEO", {{"role", "CEO"}, {"name", "甲"}, {"ops", 1}}},
           {"CFO", {{"role", "CFO"}, {"name", "乙"}, {"ops", 2}}},
           {"CMO", {{"role", "CMO"}, {"name", "丙"}, {"ops", 3}}}}},
         {"reportChecks", {{{"year", 1}, {"half", 1}, {"outcome", "pass"}, {"seat", "CFO"}, {"actor", "乙"}}}}}}},
      {"peerRatings",
       {{{"companyId", 1}, {"rater", "CEO"}, {"rated", "CMO"}, {"stars", 4}},
        {{"companyId", 1}, {"rater", "CMO"}, {"rated", "CFO"}, {"stars", 2}}}}};
  const std::string text = toIndentedJSONText(stored);
  auto game = decodeRecordText<Game>(text);
  ASSERT_TRUE(game);
  const Company& c = game->companies[0];
  ASSERT_EQ(c.members.size(), 3u);
  for (Role role : kRoles) EXPECT_EQ(c.members.at(role).role, role) << codeOf(role);
  EXPECT_EQ(c.reportChecks[0].seat, Role::kCFO);
  EXPECT_EQ(game->peerRatings[1].rater, Role::kCMO);
  EXPECT_EQ(game->peerRatings[1].rated, Role::kCFO);
  const std::string written = toIndentedJSONText(*game);
  EXPECT_EQ(written, toIndentedJSONText(Json(*game)));
  auto reread = parseJSON(written);
  ASSERT_TRUE(reread);
  const Json& company = (*reread)["companies"][0];
  EXPECT_EQ(company["members"].dump(), stored["companies"][0]["members"].dump());
  EXPECT_EQ(company["reportChecks"].dump(), stored["companies"][0]["reportChecks"].dump());
  EXPECT_EQ((*reread)["peerRatings"].dump(), stored["peerRatings"].dump());
  EXPECT_EQ(toIndentedJSONText(*decodeRecordText<Game>(written)), written) << "a second round trip changes nothing";

  // A seat text that names no board seat (only a hand-edited file holds
  // one) reads as no seat: the class still loads, the member is kept.
  auto edited = decodeRecord<Game>(Json{
      {"companies", {{{"members", {{"boss", {{"role", "boss"}, {"name", "丁"}}}}}}}},
      {"peerRatings", {{{"rater", "ceo"}, {"rated", "CMO"}}}}});
  ASSERT_TRUE(edited);
  ASSERT_EQ(edited->companies[0].members.count(Role::kNone), 1u);
  EXPECT_EQ(edited->companies[0].members.at(Role::kNone).name, "丁");
  EXPECT_EQ(edited->companies[0].members.at(Role::kNone).role, Role::kNone);
  EXPECT_EQ(edited->peerRatings[0].rater, Role::kNone);
  EXPECT_EQ(Json(*edited)["companies"][0]["members"].begin().key(), "");
  EXPECT_FALSE(decodeRecordText<Game>(R"({"companies":[{"members":{"CEO":{"role":1}}}]})"));
}

TEST(JSONText, EscapesMarkupCharacters) {
  EXPECT_EQ(toJSONText(Json("<a href='x'>&</a>")), "\"\\u003ca href='x'\\u003e\\u0026\\u003c/a\\u003e\"");
}

TEST(AccessRules, OtherComputersAreRefused) {
  auto ok = [](const http::Incoming&) { return http::plainText(bhttp::status::ok, "handled"); };
  ServerContext ctx;
  ctx.teacherToken = std::string(32, 'a');
  const std::string& token = ctx.teacherToken;
  auto page = localOnly(ctx, ok);
  for (const char* peer : {"127.0.0.1", "127.8.9.10", "::1"}) EXPECT_EQ(page(request(bhttp::verb::get, "", peer)).result_int(), 200) << peer;
  for (const char* peer : {"192.0.2.7", "10.1.2.3", "::ffff:192.0.2.7", "fe80::1"}) {
    auto res = page(request(bhttp::verb::get, "", peer));
    EXPECT_EQ(res.result_int(), 403) << peer;
    EXPECT_EQ(res.body(), "教师控制台仅允许在教师机本机打开\n");
    EXPECT_EQ(res[bhttp::field::content_type], "text/plain; charset=utf-8");
  }
  auto teacher = teacherAuth(ctx, ok);
  auto remotePost = request(bhttp::verb::post, "{}", "192.0.2.7");
  remotePost.msg.set("X-CSRF-Token", token);
  EXPECT_EQ(teacher(remotePost).result_int(), 403);
  // GET passes to the handler unchecked.
  EXPECT_EQ(teacher(request(bhttp::verb::get)).body(), "handled\n");
}

TEST(Reply, EnvelopeKeysComeFirst) {
  auto in = request(bhttp::verb::post);
  auto res = reply(in, false, "请求格式错误", Json{{"token", "t"}});
  EXPECT_EQ(res.body(), "{\"ok\":false,\"msg\":\"请求格式错误\",\"token\":\"t\"}\n");
  EXPECT_EQ(res[bhttp::field::content_type], "application/json; charset=utf-8");
  EXPECT_EQ(serveHTML(std::nullopt).result_int(), 500);
  EXPECT_EQ(serveHTML(std::nullopt).body(), "页面丢失\n");
}

}  // namespace
}  // namespace qintara
