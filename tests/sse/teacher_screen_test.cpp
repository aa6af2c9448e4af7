// The teacher and screen documents: company rows, stage counts, rollback
// choices, journals cut to their last lines, and the draft names.
#include <gtest/gtest.h>

#include "accounting/balance_sheet.h"
#include "engine/score.h"
#include "sse/class_fixture.h"
#include "sse/registration_waits.h"
#include "sse/rule_book.h"
#include "sse/screen_view.h"
#include "sse/teacher_view.h"
#include "game/records_json.h"
#include "server/server_context.h"

namespace qintara::testing {
namespace {

struct Station {
  ServerContext ctx;
  Station() {
    // The teacher document returns this token as its csrf value.
    ctx.teacherToken = "0123456789abcdef0123456789abcdef";
    ctx.dataDir = "/tmp/数据";
    ctx.studentUrls = {"http://192.0.2.2:8080"};
  }
};

// Slots and classes are wrapped into the payload's fourth argument together with two empty
// strings.
Json teacherDoc(const Station& s, const Game& game, const OnlineCounts& online = {},
                const std::vector<SaveSlot>& slots = {}, const std::vector<ClassMeta>& classes = {}) {
  auto parsed = parseJSON(buildTeacherPayload(s.ctx, game, online, {slots, "", classes, ""}));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? *parsed : Json();
}

// The screen board uses the same equity range as the student board.
Json screenDoc(const Station& s, const Game& game) {
  EquityRange range = equityRange(game);
  auto parsed = parseJSON(buildScreenPayload(s.ctx, game, buildBoard(game, range.highest, range.lowest)));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? *parsed : Json();
}

TEST(TeacherView, DocumentKeysAndProcessValues) {
  Station s;
  Game game = classGame();
  SaveSlot slot;
  slot.name = "课前";
  slot.savedAt = "2026-01-01 08:00:00";
  Json doc = teacherDoc(s, game, {}, {slot}, {ClassMeta{"c1", "测试班", "2026-01-01 08:00:00", "筹备期"}});
  // As for students, the key order is checked exactly.
  EXPECT_EQ(keysOf(doc),
            (std::vector<std::string>{"appName", "appVersion", "csrf", "cDriveWarn", "dataDir", "saveError", "loadNotice", "classId",
                                      "className", "classes", "year", "half", "periodLabel", "groupMode",
                                      "marketPhase", "paused", "rules", "ruleBook", "customEvents", "rosterCount",
                                      "forecast",
                                      "contracts", "draftOrder", "draftIdx", "timerLabel", "timerEndAt", "draftHeldRem",
                                      "stageCounts", "companies", "news", "marketLog", "urls", "slots", "slotsNote", "screenView",
                                      "peerRating", "gradeWeights", "waits", "version"}));
  EXPECT_EQ(doc["csrf"], s.ctx.teacherToken);
  EXPECT_EQ(doc["dataDir"], "/tmp/数据");
  EXPECT_EQ(doc["saveError"], "");  // healthy until a write fails
  EXPECT_EQ(doc["loadNotice"], "");
  EXPECT_EQ(doc["urls"], Json(s.ctx.studentUrls));
  EXPECT_EQ(doc["classes"][0]["name"], "测试班");
  EXPECT_EQ(doc["slots"][0]["name"], "课前");
  // The slot was given only a name and a save time, so its game state matches that of a default
  // Game.
  EXPECT_EQ(doc["slots"][0]["gameState"], Json(Game{}));
  EXPECT_EQ(doc["customEvents"].size(), game.customEvents.size());
  EXPECT_EQ(doc["ruleBook"], ruleBookJSON(game.rules));
}

// Every kind of wait at the registration desk, as the console lists it: the
// address, what waits (the name typed, the company's seat) and the whole
// seconds left, by address; the longest fifty when there are more.
TEST(TeacherView, TheWaitsOfTheRegistrationDesk) {
  Station s;
  // The clock is moved into the context, and the reference kept here lets the test move time
  // forward afterwards.
  auto clock = std::make_unique<ManualClock>(0);
  ManualClock& now = *clock;
  s.ctx.clock = std::move(clock);
  Game game = classGame();
  const int32_t id = addCompany(game, "甲<公司>").id;
  RegistrationLimits& limits = s.ctx.registrationLimits;
  // 120 companies founded from one address.
  for (int i = 0; i < 120; ++i) limits.countFounding("192.0.2.1", 0);
  for (int i = 0; i < 10; ++i) limits.countWrongCode("192.0.2.2", "张三", 0);
  // 100 wrong codes from one address, each for a different name, and 100 wrong PINs on one seat
  // from another address.
  for (int i = 0; i < 100; ++i) {
    limits.countWrongCode("192.0.2.3", "某" + std::to_string(i), 0);
    limits.countWrongPin(id, "CEO", "192.0.2.4", 0);
  }
  // Time moves on by half a second before the waits are read.
  now.setUnixNanos(kNanosPerSecond / 2);
  const Json waits = teacherDoc(s, game)["waits"];
  std::vector<std::string> rows;
  for (const Json& w : waits)
    rows.push_back(w["address"].get<std::string>() + " " + w["what"].get<std::string>() + " " +
                   std::to_string(w["secondsLeft"].get<int64_t>()));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      " 口令输错过多，暂停重登：甲<公司> CEO 43200",
                      "192.0.2.1 注册企业过于频繁 1",
                      "192.0.2.2 邀请码输错：张三 300",
                      "192.0.2.3 邀请码输错过多 600",
                      "192.0.2.4 口令输错过多 600",
                      "192.0.2.4 口令输错：甲<公司> CEO 300",
                  }));
  // Each id lifts its wait.
  for (const Json& w : waits) EXPECT_TRUE(limits.lift(w["id"].get<std::string>())) << w;
  // Once every listed id has been lifted, no waits remain, so the list covered every wait.
  EXPECT_TRUE(limits.waits(now.unixNanos()).empty());

  // 60 addresses, each with 10 wrong codes, give more waits than the list may hold.
  for (int address = 0; address < 60; ++address)
    for (int i = 0; i < 10; ++i) limits.countWrongCode("198.51.100." + std::to_string(address), "某", address);
  EXPECT_EQ(teacherDoc(s, game)["waits"].size(), kListedWaits);
}

TEST(TeacherView, CompanyRowsStageCountsAndScores) {
  Station s;
  Game game = classGame();
  addCompany(game, "甲").stage = 2;
  addCompany(game, "乙").stage = 2;
  Company& broke = addCompany(game, "丙");
  broke.stage = 5;
  broke.bankrupt = true;
  Company& ghost = addCompany(game, "未注册");
  ghost.registered = false;
  ghost.cash = 5000;
  game.companies[0].loans.push_back({1, "long", 30, 10, 1, 1, 5, 1, 4});
  game.companies[0].loans.push_back({2, "odd", 99, 10, 1, 1, 5, 1, 4});
  game.companies[0].arItems = {{5, 1}, {6, 2}};

  Json doc = teacherDoc(s, game);
  // Keys are stage numbers written as strings. The bankrupt 丙 is still counted at stage 5.
  EXPECT_EQ(doc["stageCounts"], Json::parse(R"({"2":2,"5":1})"));
  ASSERT_EQ(doc["companies"].size(), 4u);
  const Json& first = doc["companies"][0];
  // 11 is the sum of the receivables' first fields, 5 + 6.
  EXPECT_EQ(first["ar"], 11);
  EXPECT_EQ(first["totalLiab"], 30);  // a loan of an unknown kind is no liability
  EXPECT_EQ(first["equity"], equity(game.companies[0]));
  EXPECT_EQ(doc["companies"][3]["registered"], false);
  EquityRange range = equityRange(game);  // the unregistered company's cash does not count
  // Every row is scored against the class-wide range, the same range the board uses.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(doc["companies"][i]["score"],
              computeCompanyScore(game.companies[i], range.highest, range.lowest, game.rules));
}

TEST(TeacherView, WithoutRegisteredCompaniesScoresUseAnEmptyRange) {
  Station s;
  Game game = classGame();
  addCompany(game, "未注册").registered = false;
  Json doc = teacherDoc(s, game);
  // With no registered company the stage counts are an empty object, and scores use a range of 0
  // and 0.
  EXPECT_EQ(doc["stageCounts"], Json::object());
  EXPECT_EQ(doc["companies"][0]["score"], computeCompanyScore(game.companies[0], 0, 0, game.rules));
}

TEST(TeacherView, MembersFollowTheCompanyMode) {
  Station s;
  Game game = classGame();
  addCompany(game, "甲", "solo", {"CEO", "CFO"});
  addCompany(game, "乙", "trio", {"CMO", "CEO"});
  // 乙's seats are given as CMO then CEO, and only the CMO token is online.
  Json doc = teacherDoc(s, game, {{"乙-CMO", 1}});
  EXPECT_EQ(doc["companies"][0]["members"].size(), 1u);
  const Json& trio = doc["companies"][1]["members"];
  ASSERT_EQ(trio.size(), 2u);
  // Members are listed CEO first, whatever order the seats were given in.
  EXPECT_EQ(trio[0]["role"], "CEO");
  EXPECT_EQ(trio[0]["online"], false);
  EXPECT_EQ(trio[1]["role"], "CMO");
  EXPECT_EQ(trio[1]["online"], true);
}

TEST(TeacherView, RollbackChoicesNarrowOnceTheMarketOpens) {
  Game game = classGame();
  Company& c = addCompany(game, "甲");
  c.snapshots = StageSnapshots().with(1, {}).with(2, {}).with(4, {});
  game.marketPhase = MarketPhase::kIdle;
  // While the market is idle, every stage that has a snapshot can be chosen, in ascending order.
  EXPECT_EQ(availableSnapshots(c, game), (std::vector<int32_t>{1, 2, 4}));
  game.marketPhase = MarketPhase::kDraft;
  // Once the draft starts, only stage 4 remains. Without a stage 4 snapshot there is no choice at
  // all.
  EXPECT_EQ(availableSnapshots(c, game), (std::vector<int32_t>{4}));
  c.snapshots = StageSnapshots().with(1, {}).with(2, {});
  EXPECT_TRUE(availableSnapshots(c, game).empty());
}

TEST(TeacherAndScreen, JournalsAreCutToTheirLastLines) {
  Station s;
  Game game = classGame();
  for (int i = 1; i <= 25; ++i) {
    game.news.push_back("新闻" + std::to_string(i));
    game.marketLog.push_back("市场" + std::to_string(i));
  }
  Json teacher = teacherDoc(s, game);
  Json screen = screenDoc(s, game);
  // Of 25 lines the teacher keeps the last 20, starting at 6, and the screen keeps the last 15,
  // starting at 11.
  ASSERT_EQ(teacher["news"].size(), 20u);
  EXPECT_EQ(teacher["news"][0], "新闻6");
  EXPECT_EQ(teacher["marketLog"].size(), 20u);
  ASSERT_EQ(screen["news"].size(), 15u);
  EXPECT_EQ(screen["news"][0], "新闻11");
  EXPECT_EQ(screen["marketLog"][14], "市场25");
}

TEST(ScreenView, DocumentDraftNamesBroadcastAndBoard) {
  Station s;
  Game game = classGame();
  addCompany(game, "甲");
  addCompany(game, "乙");
  game.draftOrder = {2, 77, 1};
  game.draftIdx = 1;
  game.broadcast = "只给甲";
  game.broadcastTo = 1;
  game.broadcastAt = 42;
  Json doc = screenDoc(s, game);
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"appName", "className", "year", "half", "periodLabel",
                                                   "marketPhase", "paused", "timerLabel", "timerEndAt", "draftHeldRem",
                                                   "draftNames", "draftIdx", "contracts", "broadcast",
                                                   "broadcastAt", "board", "news", "marketLog", "urls",
                                                   "screenView", "race", "version"}));
  // Ids 2 and 1 give 乙 and 甲. Id 77 matches no company and is left out.
  EXPECT_EQ(doc["draftNames"], Json::parse(R"(["乙","甲"])"));
  EXPECT_EQ(doc["broadcast"], "只给甲");  // the projector shows every notice
  EXPECT_EQ(doc["board"].size(), 2u);
}

}  // namespace
}  // namespace qintara::testing
