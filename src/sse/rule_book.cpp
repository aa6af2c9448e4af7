/*
 * Builds the rule book piece of the student view from the class's rules, the catalog specs and the
 * fixed game terms. Three helpers each turn one catalog (products, research items, markets) into
 * an array of objects in catalog order. ruleBookJSON puts these arrays into one object together
 * with the fixed loan, credit penalty, report and tax terms.
 */
#include "sse/rule_book.h"

#include <algorithm>

#include "rules/fixed_terms.h"
#include "sse/object_writer.h"
#include "game/journal.h"

namespace qintara {
namespace {

Json productsJSON(const Rules& rules) {
  Json list = Json::array();
  for (Product p : kProducts) {
    const ProductSpec& s = spec(p);
    Json materials = Json::array();
    for (Material m : kMaterials)
      if (s.materialsPerPiece[m] > 0) materials.push_back({{"code", spec(m).code}, {"qty", s.materialsPerPiece[m]}});
    Json item;
    ObjectWriter w(item);
    w("code", s.code);
    // Whether a product is offered depends on the class's rules, so the same catalog can differ
    // between classes.
    w("offered", productOffered(rules, p));
    w("materials", std::move(materials));
    w("processingFee", s.processingFee);
    w("leastLine", spec(s.leastLine).code);
    w("maxPrice", rules.maxPrice[p]);
    // A suggestion above the cap would only earn a refusal.
    w("bidPrice", std::min(s.suggestedBidPrice, rules.maxPrice[p]));
    list.push_back(std::move(item));
  }
  return list;
}

Json researchJSON(const Rules& rules) {
  Json list = Json::array();
  for (Research x : kResearch) {
    const ResearchSpec& s = spec(x);
    Json item;
    ObjectWriter w(item);
    w("code", s.code);
    // An item without a product writes no product key and is always offered. An item with a
    // product is offered exactly when its product is.
    if (s.product) w("product", spec(*s.product).code);
    w("offered", !s.product || productOffered(rules, *s.product));
    // Periods and cost per period come from the class's rules rather than from the item's spec.
    w("periods", rules.researchTerms[x].periods);
    w("costPerPeriod", rules.researchTerms[x].costPer);
    w("doneKey", s.doneKey);
    w("paidKey", s.paidKey);
    w("reachedKey", s.reachedKey);
    list.push_back(std::move(item));
  }
  return list;
}

// Markets read no rules, so this array is the same for every class.
Json marketsJSON() {
  Json list = Json::array();
  for (const MarketSpec& m : kMarkets) {
    Json item;
    ObjectWriter w(item);
    w("code", m.code);
    w("label", m.label);
    w("shortLabel", m.shortLabel);
    w("costPerPeriod", m.costPerPeriod);
    w("periods", m.periodsNeeded);
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

Json ruleBookJSON(const Rules& rules) {
  Json j;
  ObjectWriter w(j);
  w("periodsPerYear", effectivePeriodsPerYear(rules));
  w("products", productsJSON(rules));
  w("research", researchJSON(rules));
  w("markets", marketsJSON());
  // The fixed terms are small nested objects built from initializer lists; only the top-level keys
  // go through the writer.
  w("longLoanYears", Json{{"shortest", kLongLoanShortestYears}, {"longest", kLongLoanLongestYears}});
  w("creditPenalty", Json{{"limitDivisor", kCreditPenaltyLimitDivisor}, {"ratePoints", kCreditPenaltyRatePoints}});
  w("report", Json{{"reward", kReportReward}, {"fine", kReportFine}, {"seriousFine", kReportSeriousFine}});
  w("taxLossCarryYears", kTaxLossCarryYears);
  return j;
}

}  // namespace qintara
