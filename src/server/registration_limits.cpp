/*
 * Six limiters back the registration route's rules: founding per address, code typos per address
 * and name, code floods per address, PIN typos per seat and address, PIN floods per address, and
 * PIN failures per seat from all addresses. Keys are built by joining parts with '|'. Wait ids
 * prefix a key with a short kind code and a colon, so `waits` can describe each key and `lift` can
 * route an id back to its limiter. Seats given a new PIN by the teacher are kept under their own
 * mutex until their student logs in.
 */
#include "server/registration_limits.h"

#include <algorithm>
#include <charconv>

namespace qintara {
namespace {

// Keys join their parts with a character no address holds; a name or role
// typed by a student may hold it, so an address always sits at the end where
// the key is split.
constexpr char kJoin = '|';

// Wait ids: the kind's code, a colon and the limiter's key.
struct KindCode {
  RegistrationWait::Kind kind;
  std::string_view code;
};
constexpr KindCode kKindCodes[] = {
    {RegistrationWait::Kind::kFounding, "found"}, {RegistrationWait::Kind::kCodeTypos, "code"},
    {RegistrationWait::Kind::kCodeFlood, "codes"}, {RegistrationWait::Kind::kPinTypos, "pin"},
    {RegistrationWait::Kind::kPinFlood, "pins"},  {RegistrationWait::Kind::kSeatLocked, "seat"},
};

std::string_view codeOf(RegistrationWait::Kind kind) {
  for (const KindCode& k : kKindCodes)
    if (k.kind == kind) return k.code;
  // Every Kind appears in the table, so the empty fallback is not reached for any listed kind.
  return {};
}

std::string joined(std::string_view a, std::string_view b) {
  std::string key(a);
  key += kJoin;
  key += b;
  return key;
}

// The company and role of a seat key "<company id>/<role>".
void splitSeat(std::string_view seat, RegistrationWait& wait) {
  const size_t slash = seat.find('/');
  if (slash == std::string_view::npos) return;
  // A failed number parse leaves companyId at 0.
  std::from_chars(seat.data(), seat.data() + slash, wait.companyId);
  wait.role = std::string(seat.substr(slash + 1));
}

// The wait of a limiter's key, its parts taken apart for the teacher.
RegistrationWait describe(RegistrationWait::Kind kind, const std::string& key, int64_t nanosLeft) {
  RegistrationWait wait;
  wait.kind = kind;
  wait.id = std::string(codeOf(kind)) + ":" + key;
  wait.nanosLeft = nanosLeft;
  switch (kind) {
    case RegistrationWait::Kind::kFounding:
    case RegistrationWait::Kind::kCodeFlood:
    case RegistrationWait::Kind::kPinFlood:
      wait.address = key;
      break;
    case RegistrationWait::Kind::kCodeTypos: {
      // The key is "address|person". An address holds no '|', so the first '|' is the split point
      // even when the typed name holds one.
      const size_t join = key.find(kJoin);
      wait.address = key.substr(0, join);
      if (join != std::string::npos) wait.person = key.substr(join + 1);
      break;
    }
    case RegistrationWait::Kind::kPinTypos: {
      const size_t join = key.rfind(kJoin);
      if (join == std::string::npos) break;
      wait.address = key.substr(join + 1);
      splitSeat(std::string_view(key).substr(0, join), wait);
      break;
    }
    case RegistrationWait::Kind::kSeatLocked:
      splitSeat(key, wait);
      break;
  }
  return wait;
}

}  // namespace

std::string RegistrationLimits::seatKey(int32_t companyId, std::string_view role) {
  return std::to_string(companyId) + "/" + std::string(role);
}

int64_t RegistrationLimits::foundingWait(std::string_view address, int64_t nowNanos) const {
  return foundings_.waitLeft(address, nowNanos);
}

void RegistrationLimits::countFounding(std::string_view address, int64_t nowNanos) {
  if (foundings_.take(address, nowNanos)) waitsChanged_ = true;
}

int64_t RegistrationLimits::codeWait(std::string_view address, std::string_view person, int64_t nowNanos) const {
  // Whichever of the address-wide and name-specific waits is longer applies.
  return std::max(codeFlood_.waitLeft(address, nowNanos), codeTypos_.waitLeft(joined(address, person), nowNanos));
}

void RegistrationLimits::countWrongCode(std::string_view address, std::string_view person, int64_t nowNanos) {
  // The flood count is taken into a variable first so that it is always counted. Inside the || it
  // could be skipped when the typo count returns true.
  const bool flood = codeFlood_.count(address, nowNanos);
  if (codeTypos_.count(joined(address, person), nowNanos) || flood) waitsChanged_ = true;
}

bool RegistrationLimits::seatLocked(int32_t companyId, std::string_view role, int64_t nowNanos) const {
  return seatPinFailures_.waitLeft(seatKey(companyId, role), nowNanos) > 0;
}

int64_t RegistrationLimits::pinWait(int32_t companyId, std::string_view role, std::string_view address,
                                    int64_t nowNanos) const {
  const std::string seat = seatKey(companyId, role);
  const int64_t typos = pinTypos_.waitLeft(joined(seat, address), nowNanos);
  {
    MutexLock locked(passLock_);
    // A seat with a pending reset pass ignores the address's flood wait and keeps only its own
    // typo wait.
    if (resetSeats_.contains(seat)) return typos;
  }
  return std::max(typos, pinFlood_.waitLeft(address, nowNanos));
}

void RegistrationLimits::countWrongPin(int32_t companyId, std::string_view role, std::string_view address,
                                       int64_t nowNanos) {
  const std::string seat = seatKey(companyId, role);
  // All three counts are made before the ||, so each limiter records every wrong PIN.
  const bool typos = pinTypos_.count(joined(seat, address), nowNanos);
  const bool flood = pinFlood_.count(address, nowNanos);
  if (seatPinFailures_.count(seat, nowNanos) || typos || flood) waitsChanged_ = true;
}

void RegistrationLimits::loggedIn(int32_t companyId, std::string_view role) {
  MutexLock locked(passLock_);
  resetSeats_.erase(seatKey(companyId, role));
}

void RegistrationLimits::liftSeat(int32_t companyId, std::string_view role) {
  const std::string seat = seatKey(companyId, role);
  seatPinFailures_.forget(seat);
  // The '|' ends the prefix, so seat "7/ceo" clears its own keys from every address without
  // touching "7/ceo2".
  pinTypos_.forgetPrefix(seat + kJoin);
  MutexLock locked(passLock_);
  // When kTracked seats already hold passes, this seat gets none, but its waits are still lifted.
  if (resetSeats_.size() < kTracked) resetSeats_.insert(seat);
}

std::vector<RegistrationWait> RegistrationLimits::waits(int64_t nowNanos) const {
  using Kind = RegistrationWait::Kind;
  std::vector<RegistrationWait> out;
  const auto add = [&](Kind kind, const auto& limiter) {
    for (const auto& [key, left] : limiter.waiting(nowNanos)) out.push_back(describe(kind, key, left));
  };
  add(Kind::kFounding, foundings_);
  add(Kind::kCodeTypos, codeTypos_);
  add(Kind::kCodeFlood, codeFlood_);
  add(Kind::kPinTypos, pinTypos_);
  add(Kind::kPinFlood, pinFlood_);
  add(Kind::kSeatLocked, seatPinFailures_);
  return out;
}

bool RegistrationLimits::lift(std::string_view id) {
  // The first colon ends the kind code. Codes hold no colon, so colons inside the key, such as in
  // IPv6 addresses, stay in the key.
  const size_t colon = id.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view code = id.substr(0, colon);
  const std::string_view key = id.substr(colon + 1);
  using Kind = RegistrationWait::Kind;
  if (code == codeOf(Kind::kFounding)) return foundings_.refill(key);
  if (code == codeOf(Kind::kCodeTypos)) return codeTypos_.forget(key);
  if (code == codeOf(Kind::kCodeFlood)) return codeFlood_.forget(key);
  if (code == codeOf(Kind::kPinTypos)) return pinTypos_.forget(key);
  if (code == codeOf(Kind::kPinFlood)) return pinFlood_.forget(key);
  if (code == codeOf(Kind::kSeatLocked)) return seatPinFailures_.forget(key);
  return false;
}

void RegistrationLimits::clear() {
  foundings_.clear();
  codeTypos_.clear();
  codeFlood_.clear();
  pinTypos_.clear();
  pinFlood_.clear();
  seatPinFailures_.clear();
  // The limiters lock themselves; only resetSeats_ needs passLock_.
  MutexLock locked(passLock_);
  resetSeats_.clear();
}

}  // namespace qintara
