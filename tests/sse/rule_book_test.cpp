// The rule book the pages draw every rule number from: the server's tables and
// fixed terms as they stand, and what follows the class's rules.
#include <gtest/gtest.h>

#include <utility>

#include "rules/presets.h"
#include "sse/rule_book.h"

namespace qintara::testing {
namespace {

// The whole book of the simple preset: the shape the pages read.
TEST(RuleBook, SimplePresetBook) {
  EXPECT_EQ(ruleBookJSON(simpleRules()), Json::parse(R"({
    "periodsPerYear": 1,
    "products": [
      {"code": "P1", "offered": true, "materials": [{"code": "R1", "qty": 1}], "processingFee": 1,
       "leastLine": "manual", "maxPrice": 8, "bidPrice": 7},
      {"code": "P2", "offered": true, "materials": [{"code": "R1", "qty": 1}, {"code": "R2", "qty": 1}],
       "processingFee": 2, "leastLine": "semi", "maxPrice": 15, "bidPrice": 14},
      {"code": "P3", "offered": true, "materials": [{"code": "R2", "qty": 2}], "processingFee": 3,
       "leastLine": "auto", "maxPrice": 28, "bidPrice": 26},
      {"code": "P4", "offered": false, "materials": [{"code": "R1", "qty": 1}, {"code": "R2", "qty": 2}],
       "processingFee": 4, "leastLine": "auto", "maxPrice": 42, "bidPrice": 38}],
    "research": [
      {"code": "P2", "product": "P2", "offered": true, "periods": 2, "costPerPeriod": 4,
       "doneKey": "p2DevDone", "paidKey": "p2DevPaid", "reachedKey": "p2Unlocked"},
      {"code": "P3", "product": "P3", "offered": true, "periods": 3, "costPerPeriod": 6,
       "doneKey": "p3DevDone", "paidKey": "p3DevPaid", "reachedKey": "p3Unlocked"},
      {"code": "P4", "product": "P4", "offered": false, "periods": 4, "costPerPeriod": 8,
       "doneKey": "p4DevDone", "paidKey": "p4DevPaid", "reachedKey": "p4Unlocked"},
      {"code": "ISO9000", "offered": true, "periods": 2, "costPerPeriod": 3,
       "doneKey": "iso9000Done", "paidKey": "iso9000Paid", "reachedKey": "hasIso9000"},
      {"code": "ISO14000", "offered": true, "periods": 2, "costPerPeriod": 3,
       "doneKey": "iso14000Done", "paidKey": "iso14000Paid", "reachedKey": "hasIso14000"}],
    "markets": [
      {"code": "local", "label": "本地市场", "shortLabel": "本地", "costPerPeriod": 0, "periods": 0},
      {"code": "regional", "label": "区域市场", "shortLabel": "区域", "costPerPeriod": 2, "periods": 1},
      {"code": "domestic", "label": "国内市场", "shortLabel": "国内", "costPerPeriod": 3, "periods": 2},
      {"code": "asia", "label": "亚洲市场", "shortLabel": "亚洲", "costPerPeriod": 4, "periods": 3},
      {"code": "intl", "label": "国际市场", "shortLabel": "国际", "costPerPeriod": 5, "periods": 4}],
    "longLoanYears": {"shortest": 2, "longest": 5},
    "creditPenalty": {"limitDivisor": 2, "ratePoints": 3},
    "report": {"reward": 2, "fine": 3, "seriousFine": 6},
    "taxLossCarryYears": 5
  })"));
}

// What the teacher's rules change: the products and developments on offer,
// the periods per year as the calendar counts them, the caps with the
// suggested prices held under them, and the development terms.
TEST(RuleBook, FollowsTheClassRules) {
  const Json classic = ruleBookJSON(classicRules());
  EXPECT_EQ(classic["periodsPerYear"], 4);
  EXPECT_EQ(classic["products"][3]["offered"], true);
  EXPECT_EQ(classic["research"][2]["offered"], true);

  Rules edited = simpleRules();
  edited.maxPrice[Product::kP1] = 5;
  edited.maxPrice[Product::kP2] = 30;
  edited.researchTerms[Research::kISO9000] = {6, 7};
  const Json book = ruleBookJSON(edited);
  EXPECT_EQ(book["products"][0]["maxPrice"], 5);
  EXPECT_EQ(book["products"][0]["bidPrice"], 5);
  EXPECT_EQ(book["products"][1]["bidPrice"], 14);
  EXPECT_EQ(book["research"][3]["periods"], 6);
  EXPECT_EQ(book["research"][3]["costPerPeriod"], 7);

  for (auto [stored, counted] : std::initializer_list<std::pair<int32_t, int32_t>>{{2, 2}, {3, 1}, {0, 1}, {4, 4}}) {
    edited.periodsPerYear = stored;
    EXPECT_EQ(ruleBookJSON(edited)["periodsPerYear"], counted) << stored;
  }
}

}  // namespace
}  // namespace qintara::testing
