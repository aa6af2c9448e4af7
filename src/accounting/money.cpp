#include "accounting/money.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qintara {

int32_t clampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void addClamped(int32_t& field, int64_t delta) {
  field = clampToInt32(saturatingAdd(field, delta));
}

int32_t roundToInt32(double x) {
  double r = std::round(x);  // halves away from zero
  if (std::isnan(r)) return 0;
  if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

int64_t roundedDiv(int64_t num, int64_t den) {
  // INT64_MIN / -1 is the one quotient that does not fit; it saturates.
  if (den == -1) return num == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -num;
  int64_t q = num / den;
  int64_t r = num % den;
  // |r| >= |den| - |r| means the remainder is at least half of the divisor;
  // written this way so that neither side can overflow.
  uint64_t absR = r < 0 ? 0 - static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  uint64_t absD = den < 0 ? 0 - static_cast<uint64_t>(den) : static_cast<uint64_t>(den);
  if (absR >= absD - absR) q += ((num < 0) != (den < 0)) ? -1 : 1;
  return q;
}

double roundToDecimals(double x, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;
}

}  // namespace qintara
