// FIFO cost layers of every stock (raw material, work in progress, finished
// goods): adding, consuming and valuing them.
#pragma once

#include <cstdint>
#include <vector>

#include "game/records.h"

namespace qintara {

// The outcome of taking pieces from the front of a layer list.
struct FIFOTake {
  Batches remaining;     // the layer list after the take; the caller stores it
  Batches taken;         // the pieces taken, as layers in consumption order
  int32_t totalCost = 0; // total cost of the pieces taken (clamped to 32 bits)
  bool ok = false;       // false when the stock was short; nothing is taken then

  // One unit cost per piece taken, in consumption order. Expands `taken`, so
  // call it only for quantities of a bounded size (production batches).
  std::vector<int32_t> unitCosts() const;
};

// Takes n pieces first in, first out. n <= 0 succeeds taking nothing; a stock
// short of n fails and leaves everything as it was. The input is not changed.
FIFOTake consumeFIFO(const Batches& layers, int32_t n);

// Average unit cost of the layers rounded half away from zero, or fallback when
// the layers hold no quantity.
int32_t avgUnitCost(const Batches& layers, int32_t fallback);

// Sum of the layers' quantities (clamped to 32 bits).
int32_t stockQty(const Batches& layers);

// Adds qty pieces at unitCost at the end, merging into the last layer when it
// has the same unit cost (and the merged quantity still fits 32 bits). A qty of
// 0 or less adds nothing.
void addLayer(Batches& layers, int32_t qty, int32_t unitCost);

// Standard unit cost of a product a company does not hold: its bill of
// materials at the rules' raw-material prices plus its processing fee
// (P1 r1 + 1, P2 r1 + r2 + 2, P3 2 x r2 + 3, P4 r1 + 2 x r2 + 4).
int32_t standardUnitCost(const Rules& rules, Product product);

}  // namespace qintara
