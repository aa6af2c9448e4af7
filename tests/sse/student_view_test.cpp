// The student's document: the seat lookup, what is shown of the own company,
// the hiding of the period's books before the report, and broadcast targeting.
#include <gtest/gtest.h>

#include "accounting/balance_sheet.h"
#include "engine/score.h"
#include "sse/class_fixture.h"
#include "sse/rule_book.h"
#include "sse/student_view.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

// The same equity range feeds both the board and the payload, so the board rows and the student
// figures are scored against one highest and lowest equity. A parse failure is recorded and a
// default Json is returned, so the later checks fail on content instead of dereferencing an empty
// result.
Json studentDoc(const Game& game, const std::string& token, const OnlineCounts& online = {}) {
  EquityRange range = equityRange(game);
  auto board = buildBoard(game, range.highest, range.lowest);
  auto parsed = parseJSON(buildStudentPayload(game, token, online, board, range.highest, range.lowest));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? *parsed : Json();
}

TEST(StudentView, NoSeatGivesClassWideKeysAndNullCompany) {
  Game game = classGame();
  addCompany(game, "甲");
  // An empty token and a token that matches no seat are both treated as having no seat.
  for (const std::string token : {"", "nobody"}) {
    Json doc = studentDoc(game, token);
    // The exact key order is compared, not just the set of keys, so any added, dropped or
    // reordered key fails this check.
    EXPECT_EQ(keysOf(doc), (std::vector<std::string>{
                               "appName",    "appVersion", "className",  "year",      "half",      "periodLabel",
                               "groupMode",  "marketPhase", "paused",    "rules",     "lineKinds", "ruleBook",
                               "demandP1",   "demandP2",   "demandP3",   "demandP4",  "forecast",  "contracts",
                               "draftOrder", "draftIdx",
                               "timerLabel", "timerEndAt", "draftHeldRem", "peerRatingOpen", "broadcast",  "broadcastPop",
                               "broadcastAt", "me",
                               "myRole",     "board",      "version"}))
        << token;
    EXPECT_TRUE(doc["me"].is_null());
    EXPECT_EQ(doc["myRole"], "");
    EXPECT_EQ(doc["appName"], "局域网Qintara教学仿真软件");
    EXPECT_EQ(doc["rules"], Json(game.rules));
    // These capacities are the ones the next test adds up for totalCap: a manual line gives 4 and
    // a semi-automatic line gives 6.
    EXPECT_EQ(doc["lineKinds"], Json::parse(R"([{"kind":"manual","label":"手动线","capacity":4,"maintenance":1},
                                                {"kind":"semi","label":"半自动线","capacity":6,"maintenance":2},
                                                {"kind":"auto","label":"全自动线","capacity":8,"maintenance":3}])"));
    EXPECT_EQ(doc["ruleBook"], ruleBookJSON(game.rules));
    // Even with no seat the board is sent whole, with one row for the one company.
    EXPECT_EQ(doc["board"].size(), 1u);
    EXPECT_EQ(doc["version"], game.version);
  }
}

TEST(StudentView, OwnCompanyFiguresAndKeyOrder) {
  Game game = classGame();
  Company& c = addCompany(game, "甲");
  c.goods[Product::kP1] = {{2, 3}, {2, 4}};  // average 3.5 rounds to 4
  ProdLine installing{2, "manual", 15, 3, 4, 0, 1};
  c.lines.push_back(installing);
  c.lines.push_back({3, "semi", 20, 4, 4, 0, 0});
  c.loans.push_back({1, "short", 20, 5, 1, 1, 2, 1, 1});
  c.loans.push_back({2, "emergency", 7, 20, 1, 1, 2, 1, 1});
  // The first field of each batch is the quantity, so r1Qty is 3 + 4 = 7. The same layout gives
  // the 3.5 average of the goods above: (2*3 + 2*4) / 4.
  c.raw[Material::kR1] = {{3, 2}, {4, 2}};
  Json me = studentDoc(game, "甲-CEO")["me"];

  EXPECT_EQ(me["p1AvgCost"], 4);
  EXPECT_EQ(me["p2AvgCost"], 8);  // standard cost r1 + r2 + 2 without stock
  EXPECT_EQ(me["p4AvgCost"], 2 + 2 * 4 + 4);
  EXPECT_EQ(me["r1Qty"], 7);
  EXPECT_EQ(me["manualLines"], 2);  // the line still being installed counts
  EXPECT_EQ(me["semiLines"], 1);
  EXPECT_EQ(me["totalCap"], 4 + 6);  // but has no capacity yet
  // These figures are compared with the accounting functions, not with numbers worked by hand, so
  // the view has to use the same calculations as the balance sheet.
  EXPECT_EQ(me["fixedNet"], fixedAssetNet(c));
  EXPECT_EQ(me["shortLoan"], 20);
  EXPECT_EQ(me["emergencyLoan"], 7);
  // 27 is the short loan's 20 plus the emergency loan's 7.
  EXPECT_EQ(me["totalLiab"], 27);
  EXPECT_EQ(me["equity"], equity(c));
  EXPECT_EQ(me["totalAssets"], totalAssets(c));
  EXPECT_FALSE(me.contains("inviteCode"));
  EXPECT_FALSE(me.contains("diagnoses"));  // the period is not closed

  auto keys = keysOf(me);
  // Only the first seven keys, the last key and the count of 76 are fixed, so keys in the middle
  // can move without failing this test.
  const std::vector<std::string> expectedStart = {"id", "mode", "name", "motto", "registered", "bankrupt", "stage"};
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 7), expectedStart);
  EXPECT_EQ(keys.back(), "draftTurnSec");
  EXPECT_EQ(keys.size(), 76u);
}

TEST(StudentView, InviteCodeOnlyWhileAGroupCompanyHasAFreeSeat) {
  struct Case {
    std::string mode;
    std::vector<std::string> seats;
    bool shown;
  };
  // A trio with a free seat shows the code. A full trio and a solo company do not.
  for (const Case& k : {Case{"trio", {"CEO", "CMO"}, true}, Case{"trio", {"CEO", "CFO", "CMO"}, false},
                        Case{"solo", {"CEO"}, false}}) {
    Game game = classGame();
    // Every case sets an invite code, so whether it is shown depends only on the mode and the
    // seats taken.
    addCompany(game, "甲", k.mode, k.seats).inviteCode = "4321";
    Json me = studentDoc(game, "甲-CEO")["me"];
    EXPECT_EQ(me.contains("inviteCode"), k.shown) << k.mode << k.seats.size();
    if (k.shown) {
      EXPECT_EQ(me["inviteCode"], "4321");
    }
  }
}

TEST(StudentView, PeriodBooksHiddenUntilTheReportPasses) {
  struct Case {
    int stage;
    bool reportDone;
    bool easyWorkbook;
    const char* expect;  // "zeros", "noNetProfit" or "full"
  };
  // At stage 4 with the report not done, the ledger is zeroed, or only its net profit is zeroed
  // when the workbook is easy. After the report, at stage 5 and at stage 3, everything is shown.
  const Case cases[] = {{4, false, false, "zeros"}, {4, false, true, "noNetProfit"}, {4, true, false, "full"},
                        {5, true, false, "full"},   {3, false, false, "full"}};
  for (const Case& k : cases) {
    Game game = classGame();
    game.rules.easyWorkbook = k.easyWorkbook;
    Company& c = addCompany(game, "甲");
    c.stage = k.stage;
    c.reportDone = k.reportDone;
    c.ledger.revenue = 40;
    c.ledger.cogs = 18;
    c.ledger.netProfit = 9;
    c.history = {PeriodHistory{"第1年", 1, 1, 80, 120, 20, 100, 30, 5},
                 PeriodHistory{"第2年", 2, 1, 90, 130, 20, 110, 40, 9}};
    const Company stored = c;
    Json me = studentDoc(game, "甲-CEO")["me"];
    const std::string label = std::to_string(k.stage) + (k.reportDone ? " done" : "") + (k.easyWorkbook ? " easy" : "");

    PeriodLedger expected = stored.ledger;
    if (std::string(k.expect) == "zeros") expected = PeriodLedger{};
    if (std::string(k.expect) == "noNetProfit") expected.netProfit = 0;
    EXPECT_EQ(me["ledger"], Json(expected)) << label;
    // In the hidden cases the newest history entry (第2年) is left out and only 第1年 remains.
    EXPECT_EQ(me["history"].size(), std::string(k.expect) == "full" ? 2u : 1u) << label;
    EXPECT_EQ(me["history"][0]["label"], "第1年") << label;
    // The actual books stay behind the other figures, and nothing is changed.
    EXPECT_EQ(me["ratios"]["grossMargin"], 55.0) << label;
    EXPECT_EQ(me["cash"], stored.cash) << label;
    EXPECT_EQ(Json(game.companies[0]), Json(stored)) << label;
  }
}

TEST(StudentView, LogKeepsTheLatestTwenty) {
  for (int entries : {20, 25}) {
    Game game = classGame();
    Company& c = addCompany(game, "甲");
    for (int i = 1; i <= entries; ++i) c.log.push_back("第" + std::to_string(i) + "条");
    Json me = studentDoc(game, "甲-CEO")["me"];
    ASSERT_EQ(me["log"].size(), 20u);
    // With 25 entries the first line shown is entry 25 - 19 = 6, and the last is entry 25.
    EXPECT_EQ(me["log"][0], "第" + std::to_string(entries - 19) + "条");
    EXPECT_EQ(me["log"][19], "第" + std::to_string(entries) + "条");
    EXPECT_EQ(me["hasMoreLogs"], entries > 20);
  }
}

TEST(StudentView, MembersSeatsRolesAndOnlineState) {
  Game game = classGame();
  game.groupMode = GroupMode::kTrio;
  Company& c = addCompany(game, "甲", "trio", {"CEO", "CFO"});
  c.members[Role::kCFO].studentId = "2024001";
  c.members[Role::kCFO].ops = 3;
  // Online counts are keyed by seat token. Only the CFO seat has a count, so only the CFO member
  // is shown as online.
  Json ceo = studentDoc(game, "甲-CEO", {{"甲-CFO", 2}});
  Json cfo = studentDoc(game, "甲-CFO", {{"甲-CFO", 2}});

  EXPECT_EQ(cfo["myRole"], "CFO");
  EXPECT_EQ(ceo["myRole"], "CEO");
  // Both seats receive the same company document. The role appears only in myRole.
  EXPECT_EQ(cfo["me"], ceo["me"]);
  // Members are listed CEO first. The studentId key appears only for the member who has one.
  EXPECT_EQ(ceo["me"]["members"],
            Json::parse(R"([{"role":"CEO","name":"甲的CEO","ops":0,"online":false},)"
                        R"({"role":"CFO","name":"甲的CFO","studentId":"2024001","ops":3,"online":true}])"));
}

TEST(StudentView, SoloCompanyListsOnlyItsChiefExecutive) {
  Game game = classGame();
  // The CFO seat is given but not listed, because a solo company shows only its CEO.
  addCompany(game, "甲", "solo", {"CEO", "CFO"});
  Json me = studentDoc(game, "甲-CEO")["me"];
  ASSERT_EQ(me["members"].size(), 1u);
  EXPECT_EQ(me["members"][0]["role"], "CEO");
}

TEST(StudentView, BroadcastReachesOnlyTheCompanyItNames) {
  Game game = classGame();
  addCompany(game, "甲");
  addCompany(game, "乙");
  game.broadcast = "请乙公司注意现金流";
  game.broadcastPop = true;
  game.broadcastAt = 1234567890123;
  // The notice is aimed at the second company by its id.
  game.broadcastTo = game.companies[1].id;
  struct Case {
    const char* token;
    bool reached;
  };
  // The seat of the named company gets the text and the pop. Other seats, and a visitor with no
  // seat, get empty text and no pop, but broadcastAt is always sent.
  for (const Case& k : {Case{"乙-CEO", true}, Case{"甲-CEO", false}, Case{"", false}}) {
    Json doc = studentDoc(game, k.token);
    EXPECT_EQ(doc["broadcast"], k.reached ? game.broadcast : "") << k.token;
    EXPECT_EQ(doc["broadcastPop"], k.reached) << k.token;
    EXPECT_EQ(doc["broadcastAt"], game.broadcastAt) << k.token;
  }
  // A target of 0 sends the notice to the whole class, so even a visitor with no seat sees it.
  game.broadcastTo = 0;
  EXPECT_EQ(studentDoc(game, "")["broadcast"], game.broadcast);
  game.broadcast.clear();
  // With the text cleared there is no pop, even though broadcastPop is still set.
  EXPECT_EQ(studentDoc(game, "乙-CEO")["broadcastPop"], false);
}

TEST(StudentView, TextIsEscapedForPagesAndCarriesNoLineBreak) {
  Game game = classGame();
  addCompany(game, "<b>&甲").log.push_back("第一行\n第二行");
  // The raw text is built directly, with an equity range of 0 and 0, so its bytes can be searched
  // before any parsing.
  std::string text = buildStudentPayload(game, "<b>&甲-CEO", {}, buildBoard(game, 0, 0), 0, 0);
  // The newline in the log must be escaped, so the payload stays on one line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
  EXPECT_NE(text.find("\\u003cb\\u003e\\u0026甲"), std::string::npos);
}

}  // namespace
}  // namespace qintara::testing
