// What the anonymous registration route allows one network address, and one
// seat, within a stretch of time. A whole class often reaches the server
// from one address (a school router or lab Wi-Fi that translates addresses),
// so the limits are sized for a lab behind one address and count failures
// against what was guessed together with the address: one student's typos
// never make a classmate wait, while one hostile browser is still held off.
//
// Every count belongs to the current game: the teacher frame clears them all
// whenever the game is replaced (a new class, a class switch, a reset, a
// loaded slot), so none outlives its game. Every wait is listed for the
// teacher, who may lift it; a PIN reset lifts every wait on its seat.
//
// The limits keep their own locks and may be used with or without the state
// lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/attempt_limiter.h"
#include "base/mutex.h"
#include "server/token_buckets.h"

namespace qintara {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kNanosPerMinute = 60 * kNanosPerSecond;

// One wait in force, as the teacher sees it.
struct RegistrationWait {
  enum class Kind {
    kFounding,    // the address founded companies faster than its bucket allows
    kCodeTypos,   // one person at the address typed wrong invitation codes
    kCodeFlood,   // the address as a whole typed very many wrong codes
    kPinTypos,    // wrong PINs for one seat from the address
    kPinFlood,    // the address as a whole typed very many wrong PINs
    kSeatLocked,  // wrong PINs for one seat from all addresses together
  };
  Kind kind = Kind::kFounding;
  std::string id;        // names the wait for RegistrationLimits::lift
  std::string address;   // empty for kSeatLocked
  std::string person;    // kCodeTypos: the name that was typed
  int32_t companyId = 0; // kPinTypos, kSeatLocked: the seat
  std::string role;
  int64_t nanosLeft = 0;
};

class RegistrationLimits {
 public:
  // Most addresses, names and seats each limit tracks at once: far above a
  // school's rooms.
  static constexpr size_t kTracked = 4096;

  // Founding companies, per address (the teacher machine is not limited).
  int64_t foundingWait(std::string_view address, int64_t nowNanos) const;
  void countFounding(std::string_view address, int64_t nowNanos);

  // Joining a group company with a wrong invitation code, per address and
  // the name typed.
  int64_t codeWait(std::string_view address, std::string_view person, int64_t nowNanos) const;
  void countWrongCode(std::string_view address, std::string_view person, int64_t nowNanos);

  // Logging in again with a wrong PIN, per seat and address. seatLocked
  // says whether the seat refuses every address until the teacher resets
  // its PIN.
  bool seatLocked(int32_t companyId, std::string_view role, int64_t nowNanos) const;
  int64_t pinWait(int32_t companyId, std::string_view role, std::string_view address, int64_t nowNanos) const;
  void countWrongPin(int32_t companyId, std::string_view role, std::string_view address, int64_t nowNanos);
  // The seat's student is in: a pass the teacher's reset gave it is used up.
  void loggedIn(int32_t companyId, std::string_view role);

  // The teacher gave the seat a new PIN: every wait on the seat goes, and its
  // next login passes the wait of an address that guessed very many PINs
  // elsewhere, so its student gets in at once from wherever they are.
  void liftSeat(int32_t companyId, std::string_view role);

  // Every wait in force, in no fixed order.
  std::vector<RegistrationWait> waits(int64_t nowNanos) const;
  // Lifts the wait of this id; false when there is none.
  bool lift(std::string_view id);
  void clear();
  // Whether a wait started since the last call (the teacher's view is then
  // to be sent again).
  bool takeWaitsChanged() { return waitsChanged_.exchange(false); }

 private:
  static std::string seatKey(int32_t companyId, std::string_view role);

  // A burst of 120 foundings (two labs of 60 at once), then one a second:
  // a class at the ceiling of 1,000 founds from one address within a quarter
  // of an hour, and a flood of 1,000 in a second gets at most 121 through.
  TokenBuckets foundings_{{120, kNanosPerSecond, kTracked}};
  // Ten wrong codes by one name (ten wrong PINs for one seat) from one
  // address within ten minutes make that name (seat) wait five minutes there:
  // a four-digit secret then takes days to find by trying, and a student who
  // mistypes is not stopped.
  AttemptLimiter codeTypos_{{10, 10 * kNanosPerMinute, 5 * kNanosPerMinute, kTracked}};
  AttemptLimiter pinTypos_{{10, 10 * kNanosPerMinute, 5 * kNanosPerMinute, kTracked}};
  // A hundred wrong codes (PINs) from one address within ten minutes, whatever
  // names and seats they were for, make the address wait ten minutes: more
  // than a lab of 60 mistypes, far fewer than trying every code.
  AttemptLimiter codeFlood_{{100, 10 * kNanosPerMinute, 10 * kNanosPerMinute, kTracked}};
  AttemptLimiter pinFlood_{{100, 10 * kNanosPerMinute, 10 * kNanosPerMinute, kTracked}};
  // Wrong PINs per seat from all addresses together: a backstop against many
  // computers guessing one PIN, far above what a lesson ever sees. The
  // teacher's PIN reset lifts it.
  AttemptLimiter seatPinFailures_{{100, 12 * 60 * kNanosPerMinute, 12 * 60 * kNanosPerMinute, kTracked}};

  // Seats whose PIN the teacher reset and whose student has not logged in
  // since; at most kTracked.
  mutable Mutex passLock_;
  std::set<std::string, std::less<>> resetSeats_ GUARDED_BY(passLock_);

  std::atomic<bool> waitsChanged_{false};
};

}  // namespace qintara
