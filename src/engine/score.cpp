/*
 * Turns a company's figures into one composite score. equityRange scans the registered companies
 * for the class's highest and lowest equity. scoreOfFigures places a company's equity in that
 * range, adds its report pass rate and its accepted operations, and takes the weighted mean of the
 * three parts. computeCompanyScore only repackages a company state into ScoreFigures.
 */
#include "engine/score.h"

#include <algorithm>

#include "accounting/balance_sheet.h"
#include "accounting/money.h"

namespace qintara {

namespace {

constexpr double kDefaultWeightEq = 50;
constexpr double kDefaultWeightAcc = 30;
constexpr double kDefaultWeightPart = 20;
constexpr double kBankruptEquityPart = 30;
constexpr double kEqualEquityPart = 80;

}  // namespace

EquityRange equityRange(const Game& game) {
  EquityRange range;
  bool first = true;
  for (const auto& c : game.companies) {
    if (!c.registered) continue;
    int32_t e = equity(c);
    // The first registered company seeds both ends of the range.
    if (first || e > range.highest) range.highest = e;
    if (first || e < range.lowest) range.lowest = e;
    first = false;
  }
  return range;
}

int32_t scoreOfFigures(const ScoreFigures& f, EquityRange range, const Rules& rules) {
  double we = rules.scoreWeightEq;
  double wa = rules.scoreWeightAcc;
  double wp = rules.scoreWeightPart;
  if (we + wa + wp <= 0) {
    we = kDefaultWeightEq;
    wa = kDefaultWeightAcc;
    wp = kDefaultWeightPart;
  }

  double equityPart = kEqualEquityPart;
  if (f.bankrupt) {
    equityPart = kBankruptEquityPart;
  } else if (range.lowest < range.highest) {
    // Equity maps linearly from 60 at the lowest to 100 at the highest. In a range of 100 to 300,
    // equity 200 gives 60 + 40 × 100 / 200 = 80.
    equityPart = 60 + 40 * (static_cast<double>(f.equity) - range.lowest) /
                          (static_cast<double>(range.highest) - range.lowest);
  }
  double accuracyPart = f.reportsClosed <= 0 ? 100 : 100.0 * f.reportPasses / f.reportsClosed;
  // Each operation adds 2 points: 10 operations give 80, and 20 or more give 100.
  double participationPart = 60 + std::min(40.0, 2.0 * f.ops);

  double weighted = equityPart * we + accuracyPart * wa + participationPart * wp;
  return roundToInt32(weighted / (we + wa + wp));
}

int32_t computeCompanyScore(const CompanyState& c, int32_t highestEquity, int32_t lowestEquity,
                            const Rules& rules) {
  const ScoreFigures f{equity(c), c.bankrupt, c.reportPassCnt, c.reportTotalCnt, c.ops};
  return scoreOfFigures(f, EquityRange{highestEquity, lowestEquity}, rules);
}

}  // namespace qintara
