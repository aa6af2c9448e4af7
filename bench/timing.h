// What the in-process benchmarks time with: milliseconds since a moment of
// the steady clock, and a percentile of the times taken.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace qintara::bench {

using Steady = std::chrono::steady_clock;

inline double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

inline double percentile(std::vector<double> v, int pct) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(pct) / 100)];
}

}  // namespace qintara::bench
