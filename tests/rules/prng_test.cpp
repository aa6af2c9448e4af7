// The market generator must give the same sequence for the same seed on every
// platform; these vectors were computed independently of the C++ code.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "rules/prng.h"

namespace qintara {
namespace {

// Each line of the file holds one decimal 64-bit output for seed 20260101. The final count check
// stops an empty or truncated file from passing, because the loop itself asserts nothing when no
// lines are read.
TEST(Prng, RawOutputsMatchTheSharedVectorFile) {
  std::ifstream in(std::string(QINTARA_SOURCE_DIR) + "/tests/windows/rng_vector_expected.txt");
  ASSERT_TRUE(in.good());
  Prng rng(20260101);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(std::to_string(rng.next()), line) << "line " << lines + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 16);
}

TEST(Prng, SeedZeroStartsWithTheKnownSplitMix64Output) {
  Prng rng(0);
  EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFull);
}

// The same seed as the file, so these bounded draws come from the same stream; the last bounds
// include one near 2^30 and the smallest bound that still has two outcomes.
TEST(Prng, BoundedDrawsFollowTheVector) {
  Prng rng(20260101);
  const std::vector<std::pair<int32_t, int32_t>> draws = {
      {6, 2}, {6, 2}, {6, 4}, {6, 3}, {3, 2}, {3, 0}, {3, 0}, {3, 1},
      {100, 1}, {100, 52}, {1000000007, 370427282}, {2, 0},
  };
  for (const auto& [k, expected] : draws) EXPECT_EQ(rng.below(k), expected) << "k=" << k;
}

TEST(Prng, DrawsStayInRangeAndSmallBoundsStillConsumeADraw) {
  Prng a(7), b(7);
  // Bounds of 1, 0 and -5 all return 0, yet each still advances the state. After these three
  // calls, a lines up with b after three raw draws, so the number of draws never depends on the
  // bound.
  EXPECT_EQ(a.below(1), 0);
  EXPECT_EQ(a.below(0), 0);
  EXPECT_EQ(a.below(-5), 0);
  b.next();
  b.next();
  b.next();
  EXPECT_EQ(a.next(), b.next());

  Prng rng(123);
  for (int i = 0; i < 1000; ++i) {
    // The bound is exclusive even at INT32_MAX.
    int32_t v = rng.below(INT32_MAX);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, INT32_MAX);
  }
}

}  // namespace
}  // namespace qintara
