#include "accounting/fifo.h"

#include <algorithm>
#include <cstddef>

#include "accounting/money.h"

namespace qintara {

namespace {

int64_t sumQty(const Batches& layers) {
  int64_t q = 0;
  for (const auto& b : layers) q += b.qty;  // 32-bit terms: no list in memory can overflow this
  return q;
}

}  // namespace

std::vector<int32_t> FIFOTake::unitCosts() const {
  std::vector<int32_t> costs;
  for (const auto& b : taken) costs.insert(costs.end(), static_cast<size_t>(b.qty), b.unitCost);
  return costs;
}

FIFOTake consumeFIFO(const Batches& layers, int32_t n) {
  FIFOTake take;
  take.remaining = layers;
  if (n <= 0) {
    take.ok = true;
    return take;
  }
  if (sumQty(layers) < n) return take;

  // The walk follows the layers literally: a layer is taken whole (and dropped)
  // when its quantity does not exceed what is still wanted, so an empty layer at
  // the front goes with the first piece taken.
  int64_t want = n;
  int64_t total = 0;
  size_t whole = 0;
  for (; whole < take.remaining.size() && want > 0; ++whole) {
    InventoryBatch& layer = take.remaining[whole];
    int64_t t = std::min<int64_t>(layer.qty, want);
    if (t > 0) take.taken.push_back({static_cast<int32_t>(t), layer.unitCost});
    total = saturatingAdd(total, t * layer.unitCost);
    want -= t;
    if (t < layer.qty) {
      layer.qty -= static_cast<int32_t>(t);
      break;
    }
  }
  take.remaining.erase(take.remaining.begin(), take.remaining.begin() + static_cast<std::ptrdiff_t>(whole));
  take.totalCost = clampToInt32(total);
  take.ok = true;
  return take;
}

int32_t avgUnitCost(const Batches& layers, int32_t fallback) {
  int64_t q = sumQty(layers);
  if (q == 0) return fallback;
  int64_t v = 0;
  for (const auto& b : layers) v = saturatingAdd(v, int64_t{b.qty} * b.unitCost);
  return roundToInt32(static_cast<double>(v) / static_cast<double>(q));
}

int32_t stockQty(const Batches& layers) { return clampToInt32(sumQty(layers)); }

void addLayer(Batches& layers, int32_t qty, int32_t unitCost) {
  if (qty <= 0) return;
  if (!layers.empty() && layers.back().unitCost == unitCost && layers.back().qty <= INT32_MAX - qty) {
    layers.back().qty += qty;
    return;
  }
  layers.push_back({qty, unitCost});
}

int32_t standardUnitCost(const Rules& rules, Product product) {
  const ProductSpec& p = spec(product);
  int64_t cost = p.processingFee;
  for (Material m : kMaterials) cost += int64_t{p.materialsPerPiece[m]} * rules.rawPrice[m];
  return clampToInt32(cost);
}

}  // namespace qintara
