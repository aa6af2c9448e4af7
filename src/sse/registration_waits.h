// The waits of the registration desk as the teacher's console lists them:
// who waits (an address), for what, and for how long, each with the id that
// the teacher's lift_wait command names.
#pragma once

#include <cstdint>

#include "base/json.h"
#include "game/records.h"
#include "server/registration_limits.h"

namespace qintara {

// At most this many waits are listed, those of the longest waits first.
inline constexpr size_t kListedWaits = 50;

// The waits in force: objects with `id`, `address` (empty for a seat that
// waits for every address), `what` (Chinese, naming the name or the
// company's seat) and `secondsLeft`, ordered by address and then by what.
// `game` gives the companies' names.
Json registrationWaitsJSON(const RegistrationLimits& limits, const Game& game, int64_t nowNanos);

}  // namespace qintara
