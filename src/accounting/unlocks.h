// Product development and certification status, read against the rules.
#pragma once

#include "game/records.h"

namespace qintara {

// The item's periods done reach the periods the rules ask for: the product is
// unlocked, the certificate held. Does not look at enableClassic; callers that
// gate P4 check it themselves.
bool researchDone(const CompanyState& c, const Rules& rules, Research item);

// A product without a development is always unlocked.
bool productUnlocked(const CompanyState& c, const Rules& rules, Product p);

}  // namespace qintara
