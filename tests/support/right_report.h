// Test support: the report a student hands in at stage 4 when it states the
// company's books exactly, as the report check compares it. Tests that want a
// wrong or differently drawn report change fields of this one.
#pragma once

#include <cstdint>

#include "accounting/balance_sheet.h"
#include "base/json.h"
#include "game/records.h"

namespace qintara::testing {

// From the teacher's company detail (/api/teacher/company): its ledger and
// balance-sheet figures. Sums are taken in 64 bits.
inline Json rightReport(const Json& detail) {
  const Json& l = detail["ledger"];
  int64_t expenses = 0;
  for (const char* key : {"rdAndIso", "marketDevCost", "adSpend", "fixedAndMaint", "factoryRent", "storage",
                          "interest", "discountFee", "depreciation"})
    expenses += l[key].get<int64_t>();
  return {{"action", "submit_report"},
          {"repRev", l["revenue"]},
          {"repCogs", l["cogs"]},
          {"repExp", expenses},
          {"repNonOp", l["nonOpIncome"].get<int64_t>() + l["disposalGain"].get<int64_t>() -
                           l["nonOpExpense"].get<int64_t>()},
          {"repProfit", l["netProfit"]},
          {"repAssets", detail["totalAssets"]},
          {"repLiab", detail["totalLiab"]},
          {"repEquity", detail["paidInCapital"].get<int64_t>() + detail["retained"].get<int64_t>()}};
}

// From the company's record, for tests that hold the game itself.
inline Json rightReport(const CompanyState& c) {
  const PeriodLedger& l = c.ledger;
  return {{"action", "submit_report"},
          {"repRev", l.revenue},
          {"repCogs", l.cogs},
          {"repExp", currentPeriodExpenses(c)},
          {"repNonOp", int64_t{l.nonOpIncome} + l.disposalGain - l.nonOpExpense},
          {"repProfit", l.netProfit},
          {"repAssets", totalAssets(c)},
          {"repLiab", totalLiabilities(c)},
          {"repEquity", bookEquity(c)}};
}

}  // namespace qintara::testing
