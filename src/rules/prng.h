// The seeded pseudo-random generator of the market draws. SplitMix64 with an
// unbiased bounded draw, written out in plain 64-bit unsigned arithmetic so the
// same seed gives the same sequence on every compiler and standard library.
// Self-contained on purpose: the Windows cross-check compiles this header alone.
#pragma once

#include <cstdint>

namespace qintara {

class Prng {
 public:
  explicit Prng(uint64_t seed) : state_(seed) {}

  // The next 64 raw bits.
  uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A whole number drawn uniformly from 0 to k-1; k below 1 counts as 1.
  // Outputs below 2^64 mod k are rejected so that every value is equally likely.
  int32_t below(int32_t k) {
    const uint64_t bound = k < 1 ? 1 : static_cast<uint64_t>(k);
    const uint64_t threshold = (0 - bound) % bound;
    for (;;) {
      uint64_t x = next();
      if (x >= threshold) return static_cast<int32_t>(x % bound);
    }
  }

 private:
  uint64_t state_;
};

}  // namespace qintara
