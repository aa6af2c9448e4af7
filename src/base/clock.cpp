/*
 * Turns Unix time into broken-down and formatted time. The wall clock uses the machine's zone,
 * while the manual clock uses UTC so that results do not depend on the machine. Both share the
 * formatting helpers through localTime().
 */
#include "base/clock.h"

#include <chrono>

namespace qintara {

std::tm localTimeOf(std::time_t t) {
  std::tm out{};
#ifdef _WIN32
  // The reentrant forms fill the caller's struct rather than a shared static one. The Windows
  // forms take their arguments in the opposite order.
  localtime_s(&out, &t);
#else
  localtime_r(&t, &out);
#endif
  return out;
}

std::tm utcTimeOf(std::time_t t) {
  std::tm out{};
#ifdef _WIN32
  gmtime_s(&out, &t);
#else
  gmtime_r(&t, &out);
#endif
  return out;
}

std::string formatTime(const std::tm& t, const char* format) {
  char buf[64];
  // strftime returns 0 when the text does not fit in 64 bytes, which yields an empty string.
  size_t n = std::strftime(buf, sizeof buf, format, &t);
  return std::string(buf, n);
}

std::string Clock::localClock() const { return formatTime(localTime(), "%H:%M:%S"); }
std::string Clock::localHourMin() const { return formatTime(localTime(), "%H:%M"); }
std::string Clock::localDateTime() const { return formatTime(localTime(), "%Y-%m-%d %H:%M:%S"); }

int64_t SystemClock::unixNanos() const {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::tm SystemClock::localTime() const { return localTimeOf(static_cast<std::time_t>(unixSeconds())); }

std::tm ManualClock::localTime() const { return utcTimeOf(static_cast<std::time_t>(unixSeconds())); }

}  // namespace qintara
