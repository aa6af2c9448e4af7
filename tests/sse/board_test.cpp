// The leaderboard: who appears, in which order, and what it shows of others.
#include <gtest/gtest.h>

#include "accounting/balance_sheet.h"
#include "engine/score.h"
#include "sse/board.h"
#include "sse/class_fixture.h"

namespace qintara::testing {
namespace {

// The unregistered company is left out despite holding the most cash, while the bankrupt AI
// company is still listed. Rows run by equity, highest first, and the equal-cash pair 乙 and 丙 keep
// their list order even though 丙 scores higher.
TEST(Board, RegisteredOnlyRichestFirstTiesInListOrder) {
  Game game = classGame();
  addCompany(game, "甲").cash = 100;
  addCompany(game, "乙").cash = 300;
  addCompany(game, "丙").cash = 300;
  game.companies.back().ops = 40;  // a higher score must not move it ahead of 乙
  Company& ghost = addCompany(game, "未注册");
  ghost.registered = false;
  ghost.cash = 9999;
  Company& ai = addCompany(game, "AI");
  ai.isAi = true;
  ai.bankrupt = true;
  ai.cash = 200;

  // The highest and lowest equity in the class are passed to scoring; the last check shows that a
  // row's score is exactly computeCompanyScore given this range and the class rules.
  EquityRange range = equityRange(game);
  auto board = buildBoard(game, range.highest, range.lowest);
  std::vector<std::string> names;
  for (const auto& row : board) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"乙", "丙", "AI", "甲"}));
  EXPECT_EQ(board[0].equity, equity(game.companies[1]));
  EXPECT_LT(board[0].score, board[1].score);
  EXPECT_TRUE(board[2].isAi);
  EXPECT_TRUE(board[2].bankrupt);
  EXPECT_EQ(board[3].score, computeCompanyScore(game.companies[0], range.highest, range.lowest, game.rules));
}

TEST(Board, AdvertisingShowsOnlyOnceTheMarketHasOpened) {
  Game game = classGame();
  addCompany(game, "甲").adSpend = 7;
  for (const char* phase : {"idle", "draft", "bidding", "closed"}) {
    game.marketPhase = enumOf<MarketPhase>(phase);
    // Only the idle phase hides advertising, as 0; draft, bidding and closed all show the 7 that
    // was spent.
    EXPECT_EQ(buildBoard(game, 0, 0)[0].adSpend, std::string(phase) == "idle" ? 0 : 7) << phase;
  }
}

TEST(Board, EmptyWithoutRegisteredCompaniesAndJSONInKeyOrder) {
  Game game = classGame();
  // A class with no registered company gives an empty board rather than an error.
  EXPECT_TRUE(buildBoard(game, 0, 0).empty());
  addCompany(game, "甲");
  Json row = buildBoard(game, 0, 0)[0];
  std::vector<std::string> keys;
  for (const auto& item : row.items()) keys.push_back(item.key());
  // The row's keys must come out in exactly this order, not merely as the same set.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "mode", "isAi", "bankrupt", "stage", "adSpend", "equity",
                                            "score"}));
}

}  // namespace
}  // namespace qintara::testing
