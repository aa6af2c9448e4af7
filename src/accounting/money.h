// Whole-万 arithmetic shared by the books: rounding half away from zero and
// the handling of the 32-bit edges.
//
// Every amount and quantity in the records is a signed 32-bit number. The
// books compute products (quantity x price, rate x amount) and sums in 64 bits
// so that no intermediate value overflows; sums of 64-bit terms saturate at
// the 64-bit limits instead of wrapping. A figure that is returned as, or
// stored into, a 32-bit field is clamped to [INT32_MIN, INT32_MAX]: a result
// that does not fit reads as the nearest representable value, never as a
// wrapped one. Fractions that are rounded to a whole number are rounded half
// away from zero (2.5 -> 3, -2.5 -> -3).
#pragma once

#include <cstdint>

namespace qintara {

// v clamped to the 32-bit range.
int32_t clampToInt32(int64_t v);

// a + b, saturating at the 64-bit limits.
int64_t saturatingAdd(int64_t a, int64_t b);

// Adds delta to a 32-bit field, clamping the result to the 32-bit range.
void addClamped(int32_t& field, int64_t delta);

// x rounded to a whole number half away from zero, clamped to the 32-bit range
// (a NaN reads as 0).
int32_t roundToInt32(double x);

// num / den rounded half away from zero, exactly, in integers. den must not be 0.
int64_t roundedDiv(int64_t num, int64_t den);

// x rounded to the given number of decimals: x * 10^decimals rounded half away
// from zero, divided by 10^decimals.
double roundToDecimals(double x, int decimals);

}  // namespace qintara
