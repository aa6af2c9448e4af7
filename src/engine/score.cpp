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
    if (first || e > range.highest) range.highest = e;
    if (first || e < range.lowest) range.lowest = e;
    first = false;
  }
  return range;
}

int32_t computeCompanyScore(const CompanyState& c, int32_t highestEquity, int32_t lowestEquity,
                            const Rules& rules) {
  double we = rules.scoreWeightEq;
  double wa = rules.scoreWeightAcc;
  double wp = rules.scoreWeightPart;
  if (we + wa + wp <= 0) {
    we = kDefaultWeightEq;
    wa = kDefaultWeightAcc;
    wp = kDefaultWeightPart;
  }

  double equityPart = kEqualEquityPart;
  if (c.bankrupt) {
    equityPart = kBankruptEquityPart;
  } else if (lowestEquity < highestEquity) {
    equityPart = 60 + 40 * (static_cast<double>(equity(c)) - lowestEquity) /
                          (static_cast<double>(highestEquity) - lowestEquity);
  }
  double accuracyPart = c.reportTotalCnt <= 0 ? 100 : 100.0 * c.reportPassCnt / c.reportTotalCnt;
  double participationPart = 60 + std::min(40.0, 2.0 * c.ops);

  double weighted = equityPart * we + accuracyPart * wa + participationPart * wp;
  return roundToInt32(weighted / (we + wa + wp));
}

}  // namespace qintara
