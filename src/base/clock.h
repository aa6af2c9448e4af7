// Time enters the game logic only through a Clock, so tests can step the rate
// limit, countdowns and journal timestamps exactly.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace qintara {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t unixNanos() const = 0;
  int64_t unixSeconds() const { return unixNanos() / 1'000'000'000; }
  // Broken-down local time of the current moment.
  virtual std::tm localTime() const = 0;

  std::string localClock() const;     // "15:04:05"
  std::string localHourMin() const;   // "15:04"
  std::string localDateTime() const;  // "2006-01-02 15:04:05"
};

// The machine's wall clock.
class SystemClock final : public Clock {
 public:
  int64_t unixNanos() const override;
  std::tm localTime() const override;
};

// A clock that stands still until a test moves it. Local time is UTC.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t unixNanos = 1'700'000'000'000'000'000) : now_(unixNanos) {}
  int64_t unixNanos() const override { return now_; }
  std::tm localTime() const override;
  void advanceMillis(int64_t ms) { now_ += ms * 1'000'000; }
  void advanceSeconds(int64_t s) { now_ += s * 1'000'000'000; }
  void setUnixNanos(int64_t ns) { now_ = ns; }

 private:
  int64_t now_;
};

// Local time of a Unix second, thread-safe on both platforms.
std::tm localTimeOf(std::time_t t);
std::tm utcTimeOf(std::time_t t);
std::string formatTime(const std::tm& t, const char* format);

}  // namespace qintara
