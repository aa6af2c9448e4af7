#include "rules/market_gen.h"

#include <algorithm>
#include <cstdint>

#include "rules/prng.h"

namespace qintara {
namespace {

// Demands and prices are computed in 64 bits from rules a teacher may set to
// any 32-bit value, and saturated to the record's 32-bit field.
int32_t clampInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

constexpr const char* kTrends[] = {"up", "flat", "down"};

// The seed of one draw: the rules' seed (or the clock's nanoseconds when it is
// 0) plus the per-period offset, added with two's-complement wrap-around.
Prng generatorFor(const Game& game, const Clock& clock, int64_t offset) {
  int64_t base = game.rules.randomSeed != 0 ? game.rules.randomSeed : clock.unixNanos();
  return Prng(static_cast<uint64_t>(base) + static_cast<uint64_t>(offset));
}

ForecastItem forecastRow(const char* product, int64_t demand, int64_t avgPrice, int32_t trend) {
  return ForecastItem{product, clampInt32(demand), clampInt32(avgPrice), kTrends[trend]};
}

// Quantity, price and certificate of one contract, drawn in the product's order.
void drawTerms(Contract& c, const Rules& rules, Prng& rng) {
  if (c.product == "P1") {
    int32_t q = rng.below(4), t = rng.below(2);
    c.qty = q + 2;
    c.price = clampInt32(int64_t{rules.p1MaxPrice} - t);
  } else if (c.product == "P2") {
    int32_t q = rng.below(3), t = rng.below(2), u = rng.below(2);
    c.qty = q + 2;
    c.price = clampInt32(int64_t{rules.p2MaxPrice} - t);
    c.needIso = u == 0 ? "ISO9000" : "";
  } else if (c.product == "P3") {
    int32_t q = rng.below(3), t = rng.below(3), u = rng.below(2);
    c.qty = q + 1;
    c.price = clampInt32(int64_t{rules.p3MaxPrice} - t);
    c.needIso = u == 1 ? "ISO9000" : "ISO14000";
  } else {
    int32_t q = rng.below(2), t = rng.below(3);
    c.qty = q + 1;
    c.price = clampInt32(int64_t{rules.p4MaxPrice} - t);
    c.needIso = "ISO14000";
  }
}

}  // namespace

std::vector<ForecastItem> generateForecast(const Game& game, int n, const Clock& clock) {
  const int64_t count = n < 1 ? 1 : n;
  const Rules& rules = game.rules;
  Prng rng = generatorFor(game, clock, int64_t{game.year} * 100 + int64_t{game.half} * 17);

  int32_t d1 = rng.below(clampInt32(count + 1)), t1 = rng.below(3);
  int32_t d2 = rng.below(clampInt32(count + 1)), t2 = rng.below(3);
  int32_t d3 = rng.below(clampInt32(count / 2 + 2)), t3 = rng.below(3);

  std::vector<ForecastItem> rows;
  rows.push_back(forecastRow("P1", 3 * count + d1, int64_t{rules.p1MaxPrice} - 1, t1));
  rows.push_back(forecastRow("P2", 2 * count + d2, int64_t{rules.p2MaxPrice} - 1, t2));
  rows.push_back(forecastRow("P3", count + d3, int64_t{rules.p3MaxPrice} - 2, t3));
  if (rules.enableClassic) {
    int32_t d4 = rng.below(clampInt32(count / 2 + 1)), t4 = rng.below(3);
    rows.push_back(forecastRow("P4", count / 2 + d4 + 1, int64_t{rules.p4MaxPrice} - 2, t4));
  }
  return rows;
}

std::vector<Contract> generateContracts(const Game& game, int n, const Clock& clock) {
  const int64_t count = n < 1 ? 1 : n;
  const Rules& rules = game.rules;
  const bool classic = rules.enableClassic;
  Prng rng = generatorFor(game, clock, int64_t{game.year} * 1000 + int64_t{game.half} * 53 + 99);

  std::vector<const char*> products = {"P1", "P1", "P2", "P2", "P3"};
  if (classic) products.push_back("P4");
  std::vector<const char*> markets = {""};
  if (classic) markets = {"local", "local", "regional", "domestic", "asia", "intl"};
  const int32_t productCount = static_cast<int32_t>(products.size());
  const int32_t marketCount = static_cast<int32_t>(markets.size());

  int64_t total = count + (count + 1) / 2;
  if (total < 4) total = 4;

  std::vector<Contract> contracts;
  contracts.reserve(static_cast<size_t>(total));
  for (int64_t j = 0; j < total; ++j) {
    Contract c;
    c.product = products[rng.below(productCount)];
    if (j == 0) c.product = "P1";
    c.market = markets[rng.below(marketCount)];
    if (classic && game.year == 1 && j < count) c.market = "local";
    drawTerms(c, rules, rng);
    if (rng.below(2) == 1) {
      c.arPeriods = classic ? (rng.below(3) == 0 ? 2 : 1) : 1;
    }
    c.id = static_cast<int32_t>(j + 1);
    contracts.push_back(std::move(c));
  }
  return contracts;
}

}  // namespace qintara
