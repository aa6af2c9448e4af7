/*
 * Checks the integer money helpers. They round doubles and 64-bit quotients half away from zero,
 * clamp 64-bit values into int32, add with saturation in place, and round to decimals for the
 * ratios. The cases sit on the edges: halves, values just past the int32 range, and NaN.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "accounting/money.h"

namespace qintara {
namespace {

TEST(Money, RoundToInt32RoundsHalvesAwayFromZeroAndClampsAtTheEdges) {
  struct Case {
    double x;
    int32_t want;
  };
  // Doubles outside the int32 range clamp to the nearer edge, and NaN gives 0. 2147483646.6 rounds
  // up to exactly INT32_MAX.
  const Case cases[] = {
      {2.5, 3},         {-2.5, -3},       {2.4999, 2},      {-2.4999, -2},   {0.5, 1},
      {-0.5, -1},       {1.75, 2},        {0.0, 0},         {2147483646.6, INT32_MAX},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {-2147483648.4, INT32_MIN},     {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(roundToInt32(c.x), c.want) << c.x;
}

TEST(Money, RoundedDivIsExactHalfAwayFromZero) {
  struct Case {
    int64_t num, den, want;
  };
  // The quotient rounds half away from zero for either sign of divisor: −150/−100 = 1.5 gives 2,
  // and −5/2 gives −3. INT64_MAX/2 ends in .5 and rounds up.
  const Case cases[] = {
      {140, 100, 1},  {175, 100, 2},   {70, 100, 1},   {50, 100, 1},    {49, 100, 0},
      {-50, 100, -1}, {-49, 100, 0},   {50, -100, -1}, {-150, -100, 2}, {5, 2, 3},
      {-5, 2, -3},    {4, 2, 2},       {0, 7, 0},
      {INT64_MAX, 2, INT64_MAX / 2 + 1},
      {INT64_MIN, -1, INT64_MAX},  // the one quotient that does not fit saturates
  };
  for (const auto& c : cases) EXPECT_EQ(roundedDiv(c.num, c.den), c.want) << c.num << "/" << c.den;
}

TEST(Money, ClampingAndSaturatingAdditionNeverWrap) {
  EXPECT_EQ(clampToInt32(int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(clampToInt32(int64_t{INT32_MIN} - 1), INT32_MIN);
  EXPECT_EQ(clampToInt32(-7), -7);
  EXPECT_EQ(saturatingAdd(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(saturatingAdd(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(saturatingAdd(INT64_MAX, -1), INT64_MAX - 1);

  // addClamped changes the int32 field in place and stops at either edge.
  int32_t field = INT32_MAX - 1;
  addClamped(field, 5);
  EXPECT_EQ(field, INT32_MAX);
  field = INT32_MIN + 1;
  addClamped(field, -5);
  EXPECT_EQ(field, INT32_MIN);
  field = 3;
  addClamped(field, -5);
  EXPECT_EQ(field, -2);
}

TEST(Money, RoundToDecimals) {
  // Decimal rounding also goes half away from zero, so −0.25 to one place gives −0.3.
  EXPECT_DOUBLE_EQ(roundToDecimals(2.5, 2), 2.5);
  EXPECT_DOUBLE_EQ(roundToDecimals(2.0 / 3.0, 2), 0.67);
  EXPECT_DOUBLE_EQ(roundToDecimals(200.0 / 3.0, 1), 66.7);
  EXPECT_DOUBLE_EQ(roundToDecimals(-0.25, 1), -0.3);
  EXPECT_DOUBLE_EQ(roundToDecimals(0.25, 1), 0.3);
}

}  // namespace
}  // namespace qintara
