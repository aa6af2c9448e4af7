/*
 * Checks the two market generators, generateForecast and generateContracts, which draw a period's
 * forecast and contract list from a game's rules, seed, year and half, plus a clock. gameWith
 * builds each game from a preset with fixed price caps. rows and terms flatten the results into
 * tuples so that whole lists compare and print in one assertion. The tests pin exact lists for
 * seed 42 and check that the same inputs give the same output. They also check that the half and
 * the clock change the draws, sweep many seeds for counts and ranges, and end with extreme caps
 * that must clamp rather than wrap.
 */
#include "rules/market_gen.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "rules/presets.h"

namespace qintara {
namespace {

Game gameWith(bool classic, int64_t seed, int year, int half) {
  Game g;
  g.rules = classic ? classicRules() : simpleRules();
  g.rules.randomSeed = seed;
  // The caps are set after the preset is copied in, so every test sees 8, 10, 12 and 14 whatever
  // the preset holds; the price ranges checked below are written against these values, with each
  // contract price at most its product's cap.
  g.rules.maxPrice[Product::kP1] = 8;
  g.rules.maxPrice[Product::kP2] = 10;
  g.rules.maxPrice[Product::kP3] = 12;
  g.rules.maxPrice[Product::kP4] = 14;
  g.year = year;
  g.half = half;
  return g;
}

using Row = std::tuple<std::string, int, int, std::string>;

// Keeps only product, demand, average price and trend, so a mismatch prints the differing entry
// rather than a bare inequality.
std::vector<Row> rows(const std::vector<ForecastItem>& items) {
  std::vector<Row> out;
  for (const auto& f : items) out.emplace_back(f.product, f.demand, f.avgPrice, f.trend);
  return out;
}

using Terms = std::tuple<int, std::string, std::string, int, int, int, std::string>;

// takenBy and takenStr stay out of the tuple but are checked for every contract here, so each test
// that goes through terms also proves that new contracts come out untaken.
std::vector<Terms> terms(const std::vector<Contract>& contracts) {
  std::vector<Terms> out;
  for (const auto& c : contracts) {
    EXPECT_EQ(c.takenBy, 0);
    EXPECT_EQ(c.takenStr, "");
    out.emplace_back(c.id, c.product, c.market, c.qty, c.price, c.arPeriods, c.needIso);
  }
  return out;
}

// Expected values come from an independent model of the draw order.
TEST(MarketGen, FixedSeedForecastVectors) {
  ManualClock clock;
  // The simple preset forecasts P1 to P3 and the classic preset adds P4, which is why the second
  // list has four rows.
  EXPECT_EQ(rows(generateForecast(gameWith(false, 42, 1, 1), 3, clock)),
            (std::vector<Row>{{"P1", 12, 7, "down"}, {"P2", 6, 9, "flat"}, {"P3", 4, 10, "flat"}}));
  EXPECT_EQ(rows(generateForecast(gameWith(true, 42, 2, 3), 5, clock)),
            (std::vector<Row>{{"P1", 16, 7, "up"}, {"P2", 15, 9, "down"}, {"P3", 8, 10, "up"}, {"P4", 3, 12, "flat"}}));
}

TEST(MarketGen, FixedSeedContractVectors) {
  ManualClock clock;
  // With n = 3 the classic list has five contracts; the simple list below shows the empty market
  // string and zero receivable periods that the sweep requires of that preset.
  EXPECT_EQ(terms(generateContracts(gameWith(true, 42, 1, 1), 3, clock)),
            (std::vector<Terms>{{1, "P1", "local", 3, 8, 1, ""},
                                {2, "P3", "local", 3, 10, 0, "ISO14000"},
                                {3, "P1", "local", 2, 8, 1, ""},
                                {4, "P2", "local", 2, 9, 0, "ISO9000"},
                                {5, "P1", "intl", 4, 7, 2, ""}}));
  EXPECT_EQ(terms(generateContracts(gameWith(false, 42, 2, 1), 2, clock)),
            (std::vector<Terms>{{1, "P1", "", 5, 8, 0, ""},
                                {2, "P3", "", 3, 10, 0, "ISO9000"},
                                {3, "P1", "", 5, 7, 0, ""},
                                {4, "P1", "", 5, 8, 0, ""}}));
}

// A nonzero rule seed makes both generators repeat exactly for the same game and n. Changing only
// the half changes the contracts, so the period takes part in the draw.
TEST(MarketGen, SameSeedRepeatsAndEachPeriodDrawsAfresh) {
  ManualClock clock;
  Game g = gameWith(true, 987654321, 2, 1);
  EXPECT_EQ(rows(generateForecast(g, 6, clock)), rows(generateForecast(g, 6, clock)));
  EXPECT_EQ(terms(generateContracts(g, 6, clock)), terms(generateContracts(g, 6, clock)));

  Game next = g;
  next.half = 2;
  EXPECT_NE(terms(generateContracts(g, 6, clock)), terms(generateContracts(next, 6, clock)));
}

// With a zero rule seed the clock supplies the seed. An unmoved ManualClock repeats the list, and
// one second of advance is already enough to change it.
TEST(MarketGen, ClockSeedsWhenTheRuleSeedIsZero) {
  ManualClock clock;
  Game g = gameWith(true, 0, 1, 1);
  auto first = terms(generateContracts(g, 8, clock));
  EXPECT_EQ(first, terms(generateContracts(g, 8, clock)));
  clock.advanceSeconds(1);
  EXPECT_NE(first, terms(generateContracts(g, 8, clock)));
}

TEST(MarketGen, ForecastRangesOverManySeeds) {
  ManualClock clock;
  for (int n : {-2, 0, 1, 3, 10}) {
    // Any n below 1 is checked as 1. For example, with n = 0 or n = -2, P1 demand must lie in
    // 3..4, P3 in 1..2 and P4 exactly 1; with n = 10 they are 30..40, 10..16 and 6..11.
    const int k = n < 1 ? 1 : n;
    for (int64_t seed = 1; seed <= 60; ++seed) {
      for (bool classic : {false, true}) {
        auto f = generateForecast(gameWith(classic, seed, 1, 1), n, clock);
        ASSERT_EQ(f.size(), classic ? 4u : 3u);
        EXPECT_GE(f[0].demand, 3 * k);
        EXPECT_LE(f[0].demand, 4 * k);
        EXPECT_GE(f[1].demand, 2 * k);
        EXPECT_LE(f[1].demand, 3 * k);
        EXPECT_GE(f[2].demand, k);
        EXPECT_LE(f[2].demand, k + k / 2 + 1);
        // The average prices depend on neither n nor the seed.
        EXPECT_EQ(f[0].avgPrice, 7);
        EXPECT_EQ(f[1].avgPrice, 9);
        EXPECT_EQ(f[2].avgPrice, 10);
        if (classic) {
          EXPECT_EQ(f[3].product, "P4");
          EXPECT_GE(f[3].demand, k / 2 + 1);
          EXPECT_LE(f[3].demand, 2 * (k / 2) + 1);
          EXPECT_EQ(f[3].avgPrice, 12);
        }
      }
    }
  }
}

TEST(MarketGen, ContractCountsAndTermsOverManySeeds) {
  ManualClock clock;
  // Each pair gives n and the list length it must produce. Every n up to 1 gives four contracts, 3
  // gives five, and 10 gives fifteen.
  const std::vector<std::pair<int, size_t>> counts = {{-1, 4}, {0, 4}, {1, 4}, {3, 5}, {4, 6}, {10, 15}};
  for (const auto& [n, expected] : counts) {
    for (int64_t seed = 1; seed <= 40; ++seed) {
      for (bool classic : {false, true}) {
        for (int year : {1, 2}) {
          auto list = generateContracts(gameWith(classic, seed, year, 1), n, clock);
          ASSERT_EQ(list.size(), expected);
          // Across every seed, preset and year the first contract is always for P1, and ids run 1,
          // 2, 3 in list order.
          EXPECT_EQ(list[0].product, "P1");
          for (size_t j = 0; j < list.size(); ++j) {
            const Contract& c = list[j];
            EXPECT_EQ(c.id, static_cast<int>(j + 1));
            if (!classic) {
              EXPECT_EQ(c.market, "");
              EXPECT_NE(c.product, "P4");
              EXPECT_LE(c.arPeriods, 1);
            } else if (year == 1 && static_cast<int>(j) < n) {
              EXPECT_EQ(c.market, "local");
            }
            EXPECT_GE(c.arPeriods, 0);
            EXPECT_LE(c.arPeriods, 2);
            if (c.product == "P1") {
              EXPECT_EQ(c.needIso, "");
              EXPECT_TRUE(c.qty >= 2 && c.qty <= 5 && c.price >= 7 && c.price <= 8);
            } else if (c.product == "P2") {
              EXPECT_TRUE(c.qty >= 2 && c.qty <= 4 && c.price >= 9 && c.price <= 10);
            } else if (c.product == "P3") {
              EXPECT_NE(c.needIso, "");
              EXPECT_TRUE(c.qty >= 1 && c.qty <= 3 && c.price >= 10 && c.price <= 12);
            } else {
              EXPECT_EQ(c.needIso, "ISO14000");
              EXPECT_TRUE(c.qty >= 1 && c.qty <= 2 && c.price >= 12 && c.price <= 14);
            }
          }
        }
      }
    }
  }
}

TEST(MarketGen, ExtremeRulePricesSaturateInsteadOfWrapping) {
  ManualClock clock;
  Game g = gameWith(true, INT64_MAX, INT32_MAX, 4);  // the seed offset wraps too
  // With every cap at INT32_MIN, each derived price must equal INT32_MIN. Any step that lowers a
  // price from its cap must therefore stop at the int32 minimum instead of wrapping to a large
  // positive value.
  g.rules.maxPrice[Product::kP1] = INT32_MIN;
  g.rules.maxPrice[Product::kP2] = INT32_MIN;
  g.rules.maxPrice[Product::kP3] = INT32_MIN;
  g.rules.maxPrice[Product::kP4] = INT32_MIN;
  for (const auto& f : generateForecast(g, 3, clock)) EXPECT_EQ(f.avgPrice, INT32_MIN);
  for (const auto& c : generateContracts(g, 3, clock)) EXPECT_EQ(c.price, INT32_MIN);
}

}  // namespace
}  // namespace qintara
