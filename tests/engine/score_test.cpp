/*
 * Tests for equityRange, which finds the highest and lowest equity in a class, and
 * computeCompanyScore, which weights a company's equity within that range, its passed reports and
 * its operation count into one score. withCash builds bare companies whose equity is their cash.
 */
#include <gtest/gtest.h>

#include "engine/new_game.h"
#include "engine/score.h"

namespace qintara {
namespace {

Company withCash(int32_t cash, bool registered = true) {
  Company c;
  c.registered = registered;
  c.cash = cash;  // no other assets or debts: equity is the cash
  return c;
}

// An empty class gives 0 at both ends. Unregistered companies are left out even where they would
// set either end, while bankrupt and AI companies count. A lone company is both the highest and
// the lowest.
TEST(Score, EquityRangeCountsRegisteredCompaniesOnly) {
  Game game = newGame("c1", "班", "simple");
  EXPECT_EQ(equityRange(game).highest, 0);
  EXPECT_EQ(equityRange(game).lowest, 0);

  game.companies = {withCash(500, false), withCash(40), withCash(-10), withCash(-900, false)};
  game.companies[2].bankrupt = true;  // bankrupt companies count
  game.companies.push_back(withCash(90));
  game.companies.back().isAi = true;  // and so do AI companies
  EquityRange r = equityRange(game);
  EXPECT_EQ(r.highest, 90);
  EXPECT_EQ(r.lowest, -10);

  game.companies = {withCash(-7)};
  r = equityRange(game);
  EXPECT_EQ(r.highest, -7);
  EXPECT_EQ(r.lowest, -7);
}

// The expected scores fit the following parts. Equity gives 60 + 40 × (equity − low) / (high −
// low), 80 when high equals low, and 30 for the bankrupt company at the top. Reports give 100 ×
// passed / total, or 100 with none. Operations give 60 + 2 each, up to 100. The weighted sum is
// divided by the weight sum and rounded half up, and the case at the full int range does not
// overflow.
TEST(Score, ComputeCompanyScore) {
  struct Case {
    const char* name;
    int32_t equity;
    bool bankrupt;
    int32_t passed, total, ops;
    int32_t high, low;
    int32_t we, wa, wp;
    int32_t score;
  };
  const Case cases[] = {
      {"single company", 100, false, 0, 0, 0, 100, 100, 50, 30, 20, 82},
      {"highest equity", 100, false, 0, 0, 0, 100, 0, 50, 30, 20, 92},   // (100*50+3000+1200)/100
      {"lowest equity", 0, false, 0, 0, 0, 100, 0, 50, 30, 20, 72},      // (60*50+3000+1200)/100
      {"bankrupt at the top", 100, true, 0, 0, 0, 100, 0, 50, 30, 20, 57},  // (30*50+3000+1200)/100
      {"half the reports passed", 100, false, 1, 2, 0, 100, 100, 0, 1, 0, 50},
      {"7 operations", 100, false, 0, 0, 7, 100, 100, 0, 0, 1, 74},
      {"25 operations", 100, false, 0, 0, 25, 100, 100, 0, 0, 1, 100},
      {"zero weights use 50/30/20", 100, false, 0, 0, 0, 100, 100, 0, 0, 0, 82},
      {"negative weight sum uses 50/30/20", 100, false, 0, 0, 0, 100, 100, -5, 2, 1, 82},
      {"equity alone, rounded", 1, false, 0, 0, 0, 8, 0, 1, 0, 0, 65},     // 65.0
      {"equity alone, half rounds up", 5, false, 0, 0, 0, 16, 0, 1, 0, 0, 73},  // 72.5
      {"above the range is not clamped", 200, false, 0, 0, 0, 100, 0, 1, 0, 0, 140},
      {"below the range is not clamped", -100, false, 0, 0, 0, 100, 0, 1, 0, 0, 20},
      {"range across the whole int", INT32_MAX, false, 0, 0, 0, INT32_MAX, INT32_MIN, 1, 0, 0, 100},
  };
  for (const auto& k : cases) {
    Company c = withCash(k.equity);
    c.bankrupt = k.bankrupt;
    c.reportPassCnt = k.passed;
    c.reportTotalCnt = k.total;
    c.ops = k.ops;
    Rules r;
    r.scoreWeightEq = k.we;
    r.scoreWeightAcc = k.wa;
    r.scoreWeightPart = k.wp;
    EXPECT_EQ(computeCompanyScore(c, k.high, k.low, r), k.score) << k.name;
  }
}

// A fresh classic company alone in its class is expected to score the same 82 as the
// single-company case above.
TEST(Score, OneRegisteredCompanyOfANewClassScores82) {
  Game game = newGame("c1", "班", "classic");
  Company c = newCompany(1, CompanyMode::kSolo, "甲", "", game.rules);
  c.registered = true;
  game.companies.push_back(c);
  EquityRange r = equityRange(game);
  EXPECT_EQ(computeCompanyScore(game.companies[0], r.highest, r.lowest, game.rules), 82);
}

}  // namespace
}  // namespace qintara
