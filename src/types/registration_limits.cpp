/*
 * Builds seat keys and clears the limiter counts. Lifting a seat also forgets the PIN waits of
 * every address that failed on it.
 */
#include "types/registration_limits.h"

namespace qintara {

std::string RegistrationLimits::seatKey(int32_t companyId, std::string_view role) {
  // Company 7 with role "x" gives the key "7/x".
  return std::to_string(companyId) + "/" + std::string(role);
}

void RegistrationLimits::liftSeat(int32_t companyId, std::string_view role) {
  for (const std::string& address : seatPinFailures.forget(seatKey(companyId, role))) pinGuesses.forget(address);
}

void RegistrationLimits::clear() {
  codeGuesses.clear();
  pinGuesses.clear();
  foundings.clear();
  seatPinFailures.clear();
}

}  // namespace qintara
