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

// n * num / den + add, for a company count n.
struct PerCompanies {
  int64_t num, den, add;
  int64_t of(int64_t n) const { return n * num / den + add; }
};

// How a product's market is drawn: its forecast demand is base + a draw below
// spread, at the maximum price less priceDrop; a contract for it asks for
// leastQty + a draw below qtyChoices pieces at the maximum price less a draw
// below priceChoices, and one of the certificates (drawn when there are two).
struct MarketTerms {
  PerCompanies base;
  PerCompanies spread;
  int32_t priceDrop;
  int32_t contractWeight;  // entries in the list a contract's product is drawn from
  int32_t leastQty;
  int32_t qtyChoices;
  int32_t priceChoices;
  int32_t certificateCount;
  const char* certificates[2];
};

constexpr PerProduct<MarketTerms> kMarketTerms{{{
    {{3, 1, 0}, {1, 1, 1}, 1, 2, 2, 4, 2, 0, {}},
    {{2, 1, 0}, {1, 1, 1}, 1, 2, 2, 3, 2, 2, {"ISO9000", ""}},
    {{1, 1, 0}, {1, 2, 2}, 2, 1, 1, 3, 3, 2, {"ISO14000", "ISO9000"}},
    {{1, 2, 1}, {1, 2, 1}, 2, 1, 1, 2, 3, 1, {"ISO14000"}},
}}};

// The seed of one draw: the rules' seed (or the clock's nanoseconds when it is
// 0) plus the per-period offset, added with two's-complement wrap-around.
Prng generatorFor(const Game& game, const Clock& clock, int64_t offset) {
  int64_t base = game.rules.randomSeed != 0 ? game.rules.randomSeed : clock.unixNanos();
  return Prng(static_cast<uint64_t>(base) + static_cast<uint64_t>(offset));
}

// Quantity, price and certificate of one contract, drawn in that order.
void drawTerms(Contract& c, Product product, const Rules& rules, Prng& rng) {
  const MarketTerms& terms = kMarketTerms[product];
  const int32_t q = rng.below(terms.qtyChoices), t = rng.below(terms.priceChoices);
  c.product = spec(product).code;
  c.qty = terms.leastQty + q;
  c.price = clampInt32(int64_t{rules.maxPrice[product]} - t);
  if (terms.certificateCount == 1) c.needIso = terms.certificates[0];
  if (terms.certificateCount == 2) c.needIso = terms.certificates[rng.below(2)];
}

}  // namespace

int64_t baseDemand(Product p, int64_t n) { return kMarketTerms[p].base.of(n < 1 ? 1 : n); }

std::vector<ForecastItem> generateForecast(const Game& game, int n, const Clock& clock) {
  const int64_t count = n < 1 ? 1 : n;
  const Rules& rules = game.rules;
  Prng rng = generatorFor(game, clock, int64_t{game.year} * 100 + int64_t{game.half} * 17);

  std::vector<ForecastItem> rows;
  for (Product p : kProducts) {
    if (!productOffered(rules, p)) continue;
    const MarketTerms& terms = kMarketTerms[p];
    const int32_t drawn = rng.below(clampInt32(terms.spread.of(count))), trend = rng.below(3);
    rows.push_back(ForecastItem{spec(p).code, clampInt32(terms.base.of(count) + drawn),
                                clampInt32(int64_t{rules.maxPrice[p]} - terms.priceDrop), kTrends[trend]});
  }
  return rows;
}

std::vector<Contract> generateContracts(const Game& game, int n, const Clock& clock) {
  const int64_t count = n < 1 ? 1 : n;
  const Rules& rules = game.rules;
  const bool classic = rules.enableClassic;
  Prng rng = generatorFor(game, clock, int64_t{game.year} * 1000 + int64_t{game.half} * 53 + 99);

  std::vector<Product> products;
  for (Product p : kProducts)
    if (productOffered(rules, p)) products.insert(products.end(), static_cast<size_t>(kMarketTerms[p].contractWeight), p);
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
    Product product = products[rng.below(productCount)];
    if (j == 0) product = Product::kP1;
    c.market = markets[rng.below(marketCount)];
    if (classic && game.year == 1 && j < count) c.market = kHomeMarket;
    drawTerms(c, product, rules, rng);
    if (rng.below(2) == 1) {
      c.arPeriods = classic ? (rng.below(3) == 0 ? 2 : 1) : 1;
    }
    c.id = static_cast<int32_t>(j + 1);
    contracts.push_back(std::move(c));
  }
  return contracts;
}

}  // namespace qintara
