// Product development and certification status, read against the rules.
#pragma once

#include "types/records.h"

namespace qintara {

// Development periods done reach the periods the rules ask for.
bool isP2Unlocked(const Company& c, const Rules& rules);
bool isP3Unlocked(const Company& c, const Rules& rules);
// Does not look at enableClassic; callers that gate P4 check it themselves.
bool isP4Unlocked(const Company& c, const Rules& rules);
bool hasISO9000(const Company& c, const Rules& rules);
bool hasISO14000(const Company& c, const Rules& rules);

}  // namespace qintara
