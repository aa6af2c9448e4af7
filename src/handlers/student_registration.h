// Founding companies, joining a group company by its invitation code, and
// logging in again with company name, person name and PIN.
#pragma once

#include <string_view>

#include "handlers/student_login_throttle.h"
#include "handlers/student_requests.h"
#include "types/clock.h"
#include "types/outcome.h"
#include "types/random.h"
#include "types/records.h"
#include "types/state_lock.h"

namespace qintara {

struct RegistrationEnv {
  const Clock& clock;
  RandomSource& random;
  std::string_view defaultPin;  // the server's four-digit default PIN setting
  LoginThrottle& throttle;
};

// Runs one registration request against the game. A success carries the new
// login token in `token` (and `inviteCode` for a new group company) and has
// changed the game; a refusal has changed nothing.
Outcome registerStudent(Game& game, const RegisterRequest& request, const RegistrationEnv& env) REQUIRES(stateLock);

}  // namespace qintara
