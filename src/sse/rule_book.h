// The rule book: what the pages need to know of the class's rules beyond the
// rules record itself, as one view piece. It joins the rules with the catalog
// tables and the fixed terms of the game (rules/fixed_terms.h), so that a page
// shows every price, cost, fee, fine and list of products and markets as the
// server applies them and holds no copy of its own. It changes only with the
// rules, so a stream sends it with its first view and again only then.
//
//   periodsPerYear     the effective periods per year (1, 2 or 4)
//   products           per product in catalog order: code, offered (by the
//                      class's market), materials per piece [{code, qty}],
//                      processingFee, leastLine (a line kind code), maxPrice
//                      and bidPrice (the price the bidding form offers first,
//                      never above maxPrice)
//   research           per development or certification item: code, product
//                      (only for a development), offered, periods,
//                      costPerPeriod, and the keys of the company view that
//                      hold its progress: doneKey, paidKey, reachedKey
//   markets            per market: code, label, shortLabel, costPerPeriod,
//                      periods (0 for the market every company starts in)
//   longLoanYears      {shortest, longest}
//   creditPenalty      {limitDivisor, ratePoints}
//   report             {reward, fine, seriousFine}
//   taxLossCarryYears  years a tax loss is carried forward
#pragma once

#include "base/json.h"
#include "game/records.h"

namespace qintara {

Json ruleBookJSON(const Rules& rules);

}  // namespace qintara
