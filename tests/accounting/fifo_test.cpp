/*
 * Checks the FIFO stock layers: taking units oldest first, average and standard unit costs,
 * merging added layers and counting stock. Batches are lists of {qty, unitCost}. consumeFIFO
 * returns a FIFOTake with the remaining layers, the units taken and their total cost, and leaves
 * its input unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "accounting/fifo.h"

namespace qintara {
namespace {

// Compares quantity and unit cost of each layer in order. No other field is compared.
bool sameLayers(const Batches& a, const Batches& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].qty != b[i].qty || a[i].unitCost != b[i].unitCost) return false;
  return true;
}

TEST(Fifo, ConsumeFifo) {
  struct Case {
    const char* name;
    Batches layers;
    int32_t n;
    bool ok;
    Batches remaining;
    std::vector<int32_t> unitCosts;
    int32_t total;
  };
  // Taking 5 from {3 at 5, 4 at 7} empties the first layer and takes 2 from the second: 15 + 14 =
  // 29, leaving 2 at 7. Taking more than the stock holds fails with the layers as they were and no
  // cost. Empty layers at the front are dropped.
  const Case cases[] = {
      {"partial second layer", {{3, 5}, {4, 7}}, 5, true, {{2, 7}}, {5, 5, 5, 7, 7}, 29},
      {"zero takes nothing", {{3, 5}}, 0, true, {{3, 5}}, {}, 0},
      {"negative takes nothing", {{3, 5}}, -4, true, {{3, 5}}, {}, 0},
      {"exactly all", {{3, 5}, {4, 7}}, 7, true, {}, {5, 5, 5, 7, 7, 7, 7}, 43},
      {"one more than all fails", {{3, 5}, {4, 7}}, 8, false, {{3, 5}, {4, 7}}, {}, 0},
      {"empty stock fails", {}, 1, false, {}, {}, 0},
      {"empty front layer dropped", {{0, 9}, {2, 4}}, 1, true, {{1, 4}}, {4}, 4},
      {"first layer taken whole", {{2, 3}, {1, 6}}, 2, true, {{1, 6}}, {3, 3}, 6},
  };
  for (const auto& c : cases) {
    Batches before = c.layers;
    FIFOTake t = consumeFIFO(c.layers, c.n);
    EXPECT_EQ(t.ok, c.ok) << c.name;
    EXPECT_TRUE(sameLayers(t.remaining, c.remaining)) << c.name;
    EXPECT_EQ(t.unitCosts(), c.unitCosts) << c.name;
    EXPECT_EQ(t.totalCost, c.total) << c.name;
    // The case's own layers must be unchanged, so consumeFIFO worked on a copy.
    EXPECT_TRUE(sameLayers(c.layers, before)) << c.name << ": input changed";
  }
}

TEST(Fifo, ConsumeFifoAtTheIntEdgesKeepsQuantitiesExactAndClampsTheCost) {
  // The take uses exactly the first layer. Its cost, INT32_MAX × INT32_MAX, clamps to INT32_MAX
  // while the quantity stays exact.
  Batches layers = {{INT32_MAX, INT32_MAX}, {INT32_MAX, 1}};
  FIFOTake t = consumeFIFO(layers, INT32_MAX);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.totalCost, INT32_MAX);
  EXPECT_TRUE(sameLayers(t.remaining, {{INT32_MAX, 1}}));
  ASSERT_EQ(t.taken.size(), 1u);
  EXPECT_EQ(t.taken[0].qty, INT32_MAX);
}

TEST(Fifo, AvgUnitCost) {
  struct Case {
    Batches layers;
    int32_t fallback;
    int32_t want;
  };
  // An empty or zero-quantity stock returns the fallback. Otherwise the quantity-weighted average
  // rounds half away from zero.
  const Case cases[] = {
      {{}, 11, 11},
      {{{0, 5}, {0, 9}}, 11, 11},
      {{{1, 2}, {1, 3}}, 0, 3},       // 2.5 rounds up
      {{{1, -2}, {1, -3}}, 0, -3},    // -2.5 rounds away from zero
      {{{3, 5}, {1, 6}}, 0, 5},       // 5.25
      {{{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}}, 0, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(avgUnitCost(c.layers, c.fallback), c.want);
}

TEST(Fifo, AddLayerMergesEqualCostsWithoutOverflow) {
  Batches layers;
  // A unit cost equal to the last layer's merges into it: 2 and 3 at 5 become 5 at 5. Zero and
  // negative quantities are ignored.
  addLayer(layers, 2, 5);
  addLayer(layers, 3, 5);
  addLayer(layers, 1, 6);
  addLayer(layers, 0, 6);
  addLayer(layers, -4, 6);
  EXPECT_TRUE(sameLayers(layers, {{5, 5}, {1, 6}}));
  addLayer(layers, INT32_MAX, 6);  // would not fit the last layer: a new one
  EXPECT_TRUE(sameLayers(layers, {{5, 5}, {1, 6}, {INT32_MAX, 6}}));
  // The quantity total clamps: 5 + 1 + INT32_MAX gives INT32_MAX.
  EXPECT_EQ(stockQty(layers), INT32_MAX);
  EXPECT_EQ(stockQty({{2, 1}, {3, 1}}), 5);
}

TEST(Fifo, StandardUnitCost) {
  Rules r;
  r.rawPrice[Material::kR1] = 10;
  r.rawPrice[Material::kR2] = 3;
  EXPECT_EQ(standardUnitCost(r, Product::kP1), 11);
  EXPECT_EQ(standardUnitCost(r, Product::kP2), 15);
  EXPECT_EQ(standardUnitCost(r, Product::kP3), 9);
  EXPECT_EQ(standardUnitCost(r, Product::kP4), 20);
  EXPECT_FALSE(productOf("P5"));  // an unknown code is no product and has no cost
  // With a material price at the edge, the standard cost clamps instead of wrapping.
  r.rawPrice[Material::kR2] = INT32_MAX;
  EXPECT_EQ(standardUnitCost(r, Product::kP4), INT32_MAX);
}

}  // namespace
}  // namespace qintara
