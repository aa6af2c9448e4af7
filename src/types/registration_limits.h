// What the anonymous registration route allows one network address, and one
// seat, within a stretch of time. Every count belongs to the current game:
// the teacher frame clears them all whenever the game is replaced (a new
// class, a class switch, a reset, a loaded slot), so none outlives its game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "types/attempt_limiter.h"

namespace qintara {

inline constexpr int64_t kNanosPerMinute = 60'000'000'000;

struct RegistrationLimits {
  // Most addresses and seats tracked at once: far above a school's rooms.
  static constexpr size_t kTracked = 4096;

  // Wrong invitation codes, and wrong re-login PINs, per address: ten within
  // ten minutes make the address wait five minutes. A four-digit secret then
  // takes days to find by trying, and a student who mistypes is not stopped.
  AttemptLimiter codeGuesses{{10, 10 * kNanosPerMinute, 5 * kNanosPerMinute, kTracked}};
  AttemptLimiter pinGuesses{{10, 10 * kNanosPerMinute, 5 * kNanosPerMinute, kTracked}};
  // Companies founded per address (the teacher machine excepted): five a
  // minute.
  AttemptLimiter foundings{{5, kNanosPerMinute, kNanosPerMinute, kTracked}};
  // Wrong PINs per seat from all addresses together: a backstop against many
  // computers guessing one PIN, far above what a lesson ever sees. The
  // teacher's PIN reset lifts it.
  AttemptLimiter seatPinFailures{{100, 12 * 60 * kNanosPerMinute, 12 * 60 * kNanosPerMinute, kTracked}};

  // The key of a seat in seatPinFailures.
  static std::string seatKey(int32_t companyId, std::string_view role);
  // The teacher gave the seat a new PIN: its count goes, and so does the wait
  // of the addresses that last tried it, so its student gets in at once.
  void liftSeat(int32_t companyId, std::string_view role);
  void clear();
};

}  // namespace qintara
