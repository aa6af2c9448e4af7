#include "engine/ai.h"

#include <algorithm>

#include "accounting/balance_sheet.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/money.h"
#include "engine/draft.h"
#include "engine/engine_common.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr int32_t kBorrowBelowCash = 30;
constexpr int32_t kLoanSize = 20;
// The AI companies make only P1, from R1 (one 份 a piece).
constexpr Product kMade = Product::kP1;
constexpr Material kBought = Material::kR1;
constexpr int64_t kMostR1PerPeriod = 4;
constexpr int64_t kMostAdvertising = 3;
constexpr int32_t kOpsPerPeriod = 3;

constexpr const char* kAIDraftEndLog = "【轮流挑单】结束，进入第二轮【尾货自由竞价】。";

bool isAIInPeriod(const Company& c) { return c.isAi && inOpenPeriod(c); }

void borrowIfShort(Company& c, const Game& g) {
  const Rules& rules = g.rules;
  if (c.cash >= kBorrowBelowCash) return;
  if (int64_t{rules.shortLoanLimit} < int64_t{loanShortTotal(c)} + kLoanSize) return;
  addClamped(c.nextLoanId, 1);
  Loan loan;
  loan.id = c.nextLoanId;
  loan.kind = loanKindCode(LoanKind::kShort);
  loan.principal = kLoanSize;
  loan.ratePct = rules.shortRatePct;
  loan.startYear = g.year;
  loan.startHalf = g.half;
  loan.periodsRem = rules.periodsPerYear;
  c.loans.push_back(loan);
  addClamped(c.cash, kLoanSize);
  addClamped(c.ledger.finCashNet, kLoanSize);
}

// Turns R1 into P1 on the free capacity; each P1 costs its R1 plus processing.
void produceP1(Company& c) {
  const int32_t fee = spec(kMade).processingFee;
  const int64_t freeCap = int64_t{totalCap(c)} - c.usedCap;
  const int32_t b = clampToInt32(std::min<int64_t>(freeCap, stockQty(c.raw[kBought])));
  if (b <= 0 || c.cash < int64_t{b} * fee) return;
  FIFOTake take = consumeFIFO(c.raw[kBought], b);
  if (!take.ok) return;
  c.raw[kBought] = std::move(take.remaining);
  const int64_t cost = int64_t{b} * fee;
  addClamped(c.cash, -cost);
  addClamped(c.ledger.opCashOut, cost);
  for (const auto& layer : take.taken) {
    addLayer(c.wip[kMade], layer.qty, clampToInt32(int64_t{layer.unitCost} + fee));
  }
  addClamped(c.usedCap, b);
}

// As much R1 as the cash pays with the processing of the pieces it makes.
void buyR1(Company& c, const Rules& rules) {
  const int64_t perPiece = int64_t{rules.rawPrice[kBought]} + spec(kMade).processingFee;
  if (perPiece <= 0) return;  // a nonsensical price buys nothing rather than divide by zero
  const int64_t count = std::min<int64_t>(c.cash / perPiece, kMostR1PerPeriod);
  const int64_t price = int64_t{rules.rawPrice[kBought]} * count;
  if (count <= 0 || c.cash < price) return;
  addClamped(c.cash, -price);
  addClamped(c.ledger.opCashOut, price);
  addLayer(c.transit[kBought], static_cast<int32_t>(count), rules.rawPrice[kBought]);
}

void advertise(Company& c, const Clock& clock) {
  const int32_t d = static_cast<int32_t>(std::min<int64_t>(c.cash / 10, kMostAdvertising));
  if (d > 0) {
    addClamped(c.cash, -d);
    c.adSpend = d;
    c.ledger.adSpend = d;
    addClamped(c.ledger.opCashOut, d);
  }
  c.adLocked = true;
  c.adAt = clock.unixNanos();
  addClamped(c.ops, kOpsPerPeriod);
}

// Whether the AI company may and can take the contract in full from stock.
bool canTake(const Company& c, const Contract& k, const Rules& rules) {
  if (k.takenBy != 0 || productOf(k.product) != kMade || !k.needIso.empty()) return false;
  if (k.qty > stockQty(c.goods[kMade])) return false;
  if (rules.enableClassic && !k.market.empty()) {
    auto open = c.markets.find(k.market);
    if (open == c.markets.end() || !open->second) return false;
  }
  return true;
}

void takeContract(Company& c, Contract& k, Game& g) {
  FIFOTake take = consumeFIFO(c.goods[kMade], k.qty);
  if (!take.ok) return;
  c.goods[kMade] = std::move(take.remaining);
  k.takenBy = c.id;
  k.takenStr = c.name;
  const int64_t value = int64_t{k.qty} * k.price;
  addClamped(c.ledger.revenue, value);
  addClamped(c.ledger.cogs, take.totalCost);
  if (k.arPeriods <= 0) {
    addClamped(c.cash, value);
    addClamped(c.ledger.opCashIn, value);
  } else {
    c.arItems.push_back(ARItem{clampToInt32(value), k.arPeriods});
  }
  g.marketLog.push_back(strf("[AI挑单] %s 抢下 #%d合同（%s %d件 @%d万）", c.name.c_str(), k.id, k.product.c_str(),
                             k.qty, k.price));
}

// The AI company's one draft turn: the first contract it can take, or a pass.
void playDraftTurn(Company& c, Game& g) {
  for (Contract& k : g.contracts) {
    if (canTake(c, k, g.rules)) {
      takeContract(c, k, g);
      return;
    }
  }
  g.marketLog.push_back(strf("[AI挑单] %s 放弃本轮挑单", c.name.c_str()));
}

}  // namespace

void runAITurnsBeforeMarket(Game& g, const Clock& clock) {
  for (Company& c : g.companies) {
    if (!isAIInPeriod(c)) continue;
    borrowIfShort(c, g);
    c.stage = kStageProduction;
    produceP1(c);
    buyR1(c, g.rules);
    c.stage = kStageMarketing;
    advertise(c, clock);
  }
}

void runAIDraftIfCurrent(Game& g, const Clock& clock) {
  for (bool played = false;; played = true) {
    if (g.marketPhase != MarketPhase::kDraft || !draftTurnOpen(g)) {
      resetDraftTimer(g, clock);
      return;
    }
    Company* c = g.findCompany(g.draftOrder[static_cast<size_t>(g.draftIdx)]);
    if (!c || !c->isAi) {
      // The AI turns took no time; the company now on turn gets a countdown
      // of its own seconds, not the one started for the first AI turn.
      if (played) resetDraftTimer(g, clock);
      return;
    }
    playDraftTurn(*c, g);

    // The next turn, passing silently over companies removed, bankrupted or
    // out of the period since the opening, as a human turn change does;
    // otherwise the draft would wait on a company that can never pick.
    size_t idx = static_cast<size_t>(g.draftIdx) + 1;
    while (idx < g.draftOrder.size()) {
      const Company* next = g.findCompany(g.draftOrder[idx]);
      if (next && inOpenPeriod(*next)) break;
      ++idx;
    }
    g.draftIdx = static_cast<int32_t>(std::min<size_t>(idx, INT32_MAX));
    if (idx < g.draftOrder.size()) continue;

    g.marketPhase = MarketPhase::kBidding;
    g.timerLabel.clear();
    g.timerEndAt = 0;
    g.marketLog.push_back(kAIDraftEndLog);
    runAIBids(g, clock);
    return;
  }
}

void runAIBids(Game& g, const Clock& clock) {
  for (Company& c : g.companies) {
    if (!isAIInPeriod(c)) continue;
    const int32_t stock = stockQty(c.goods[kMade]);
    if (stock <= 0) continue;
    c.bids[spec(kMade).code] = Bid{stock, clampToInt32(int64_t{g.rules.maxPrice[kMade]} - 1), clock.unixNanos()};
    c.bidSubmitted = true;
  }
}

}  // namespace qintara
