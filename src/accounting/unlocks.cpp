#include "accounting/unlocks.h"

namespace qintara {

bool isP2Unlocked(const Company& c, const Rules& rules) { return c.p2DevDone >= rules.p2DevPeriods; }
bool isP3Unlocked(const Company& c, const Rules& rules) { return c.p3DevDone >= rules.p3DevPeriods; }
bool isP4Unlocked(const Company& c, const Rules& rules) { return c.p4DevDone >= rules.p4DevPeriods; }
bool hasISO9000(const Company& c, const Rules& rules) { return c.iso9000Done >= rules.iso9000Periods; }
bool hasISO14000(const Company& c, const Rules& rules) { return c.iso14000Done >= rules.iso14000Periods; }

}  // namespace qintara
