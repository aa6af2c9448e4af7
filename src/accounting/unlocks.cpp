/*
 * Compares research progress with the periods the rules require to decide whether an item is done
 * and a product unlocked.
 */
#include "accounting/unlocks.h"

namespace qintara {

bool researchDone(const CompanyState& c, const Rules& rules, Research item) {
  return c.research[item].done >= rules.researchTerms[item].periods;
}

bool productUnlocked(const CompanyState& c, const Rules& rules, Product p) {
  const auto development = spec(p).development;
  return !development || researchDone(c, rules, *development);
}

}  // namespace qintara
