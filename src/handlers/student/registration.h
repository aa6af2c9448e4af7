// Founding companies, joining a group company by its invitation code, and
// logging in again with company name, person name and PIN, or with the seat
// picked from the class list and the PIN.
#pragma once

#include <string_view>

#include "handlers/student/requests.h"
#include "base/clock.h"
#include "game/outcome.h"
#include "base/random.h"
#include "game/records.h"
#include "server/registration_limits.h"

namespace qintara {

// A class holds at most this many companies: the biggest class the server is
// measured with. More would only make every page update heavier for all.
inline constexpr size_t kMaxCompaniesPerClass = 1000;

struct RegistrationEnv {
  const Clock& clock;
  RandomSource& random;
  std::string_view defaultPin;  // the server's four-digit default PIN setting
  RegistrationLimits& limits;
  std::string_view peer;        // the sender's address, as the per-address limits count it
  bool teacherMachine = false;  // a loopback sender: founding companies is not limited
};

// Runs one registration request against the game. A success carries the new
// login token in `token` (and `inviteCode` for a new group company) and has
// changed the game; a refusal has changed nothing in the game. Wrong codes
// and PINs, and companies founded, are counted in the limits.
Outcome registerStudent(Game& game, const RegisterRequest& request, const RegistrationEnv& env);

// The class list a student picks the seat to log back in from: for each
// company with a seated member, its id, its name and the board roles seated
// ("seats", in board order). Only what the class may know: no tokens, PINs,
// person names or student numbers.
Json reloginSeats(const Game& game);

}  // namespace qintara
