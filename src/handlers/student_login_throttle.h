// Slows down PIN guessing at re-login: after five wrong PINs in a row for one
// seat, that seat refuses further attempts for a minute. A four-digit PIN can
// otherwise be found by trying all 10 000 values from any computer in the room.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace qintara {

inline constexpr int kLoginFailuresAllowed = 5;
inline constexpr int64_t kLoginBlockNanos = 60'000'000'000;

// Not locked itself: the server keeps it in its context, guarded by the state
// lock, beside the game it is used with.
class LoginThrottle {
 public:
  // Whether the seat is still blocked at this moment.
  bool blocked(int32_t companyId, const std::string& seat, int64_t nowNanos) const;
  // Counts a wrong PIN; the fifth in a row blocks the seat from now on.
  void recordFailure(int32_t companyId, const std::string& seat, int64_t nowNanos);
  // A correct PIN clears the count.
  void recordSuccess(int32_t companyId, const std::string& seat);

 private:
  struct Entry {
    int failures = 0;
    int64_t blockedUntil = 0;
  };
  std::map<std::pair<int32_t, std::string>, Entry> entries_;
};

}  // namespace qintara
