/*
 * Counts wrong PINs for each company and seat pair and keeps the time each block ends. A success
 * erases the entry.
 */
#include "handlers/student_login_throttle.h"

namespace qintara {

bool LoginThrottle::blocked(int32_t companyId, const std::string& seat, int64_t nowNanos) const {
  auto it = entries_.find({companyId, seat});
  // A seat with no entry is never blocked. The block ends exactly at blockedUntil.
  return it != entries_.end() && nowNanos < it->second.blockedUntil;
}

void LoginThrottle::recordFailure(int32_t companyId, const std::string& seat, int64_t nowNanos) {
  Entry& e = entries_[{companyId, seat}];
  // After a block has run out, the count starts again, so that failure counts as the first of a
  // new series.
  if (e.blockedUntil != 0 && nowNanos >= e.blockedUntil) e = Entry{};  // the block has run out
  e.failures += 1;
  // A failure recorded while the seat is still blocked moves the end of the block to one minute
  // after that failure.
  if (e.failures >= kLoginFailuresAllowed) e.blockedUntil = nowNanos + kLoginBlockNanos;
}

void LoginThrottle::recordSuccess(int32_t companyId, const std::string& seat) {
  entries_.erase({companyId, seat});
}

}  // namespace qintara
