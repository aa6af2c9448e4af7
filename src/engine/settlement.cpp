/*
 * Settles free bidding and closes the period's books. For each offered product, matchProduct fills
 * the product's demand from the companies' offers, cheapest first and earliest on a tie, and sells
 * stock FIFO at the offered price. Every company in an open period then goes through closePeriod,
 * which handles charges, loan ageing, year-end depreciation and tax, cash, the history row, and
 * then bankruptcy or the reporting stage. periodAccum carries the pre-tax results of a year's
 * earlier periods until the year end taxes them together. At a year end, companies outside the
 * period settle that accumulation through endTaxYearOutsideMarket.
 */
#include "engine/settlement.h"

#include <algorithm>
#include <string>
#include <vector>

#include "accounting/balance_sheet.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/money.h"
#include "accounting/non_operating.h"
#include "accounting/tax.h"
#include "engine/engine_common.h"
#include "engine/snapshots.h"
#include "rules/fixed_terms.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

// A factory of cost 10 has 6 above the floor of 4, so it depreciates by 2, 2 and 2, then stops.
constexpr int32_t kFactoryDeprecPerYear = 2;
constexpr int32_t kFactoryFloorValue = 4;

constexpr const char* kBankruptLog = "企业资不抵债（所有者权益为负），已触发破产保护！请联系老师决定注资续玩或出局。";
constexpr const char* kSettledNews = "市场竞标已结算，请各企业进入第 4 阶段编制财务报表";
constexpr const char* kLateTaxLog = "年末所得税汇算：本年度已结算各期利润补缴所得税 %d万";

// One offer taking part in the match, capped by the company's stock.
struct BidEntry {
  Company* comp = nullptr;
  int32_t qty = 0;
  int32_t price = 0;
  // When the bid was placed; among equal prices, the earlier bid is served first.
  int64_t at = 0;
};

std::vector<BidEntry> collectOffers(Game& g, Product product) {
  std::vector<BidEntry> entries;
  for (Company& c : g.companies) {
    if (!inOpenPeriod(c)) continue;
    auto bid = c.bids.find(spec(product).code);
    if (bid == c.bids.end() || bid->second.qty <= 0) continue;
    // An offer is capped at the finished stock on hand, and a company with no stock drops out of
    // the match.
    const int32_t offer = std::min(bid->second.qty, stockQty(c.goods[product]));
    if (offer > 0) entries.push_back(BidEntry{&c, offer, bid->second.price, bid->second.at});
  }
  // The stable sort keeps company order for bids with the same price and the same time.
  std::stable_sort(entries.begin(), entries.end(), [](const BidEntry& a, const BidEntry& b) {
    if (a.price != b.price) return a.price < b.price;
    return a.at < b.at;
  });
  return entries;
}

void matchProduct(Game& g, Product product) {
  const char* code = spec(product).code;
  // Demand is consumed offer by offer. With demand 5 and offers of 3 pieces at 20 and 4 pieces at
  // 22, the first offer sells 3 and the second sells 2.
  int64_t remaining = g.demand[product];
  for (const BidEntry& e : collectOffers(g, product)) {
    Company& c = *e.comp;
    Batches& stock = c.goods[product];
    const int32_t unitCost = avgUnitCost(stock, standardUnitCost(g.rules, product));
    // The dumping check runs before the demand check, so an offer priced below unit cost is
    // penalised even when it sells nothing.
    if (e.price < unitCost) {
      c.adPenalty = true;
      addLog(c, g, strf("警告：%s 报价(%d万)低于本公司实际单位成本(%d万)，触发恶意倾销惩罚（下期广告权重-10%%）",
                        code, e.price, unitCost));
    }
    const int32_t sold = static_cast<int32_t>(std::min<int64_t>(e.qty, remaining));
    if (sold <= 0) continue;
    FIFOTake take = consumeFIFO(stock, sold);
    // If the FIFO take fails, nothing is booked and the remaining demand is left unchanged.
    if (!take.ok) continue;
    stock = std::move(take.remaining);
    // Revenue is computed in 64 bits; only the figures shown in the logs are clamped to int32.
    const int64_t revenue = int64_t{sold} * e.price;
    addClamped(c.cash, revenue);
    addClamped(c.ledger.revenue, revenue);
    addClamped(c.ledger.opCashIn, revenue);
    addClamped(c.ledger.cogs, take.totalCost);
    const int32_t shownRevenue = clampToInt32(revenue);
    g.marketLog.push_back(strf("[竞价-%s] %s 报价 %d万×%d件 → 成交 %d件（收%d万）", code, c.name.c_str(), e.price,
                               e.qty, sold, shownRevenue));
    addLog(c, g, strf("自由竞价成交 %s %d件 @%d万，收入 %d万（结转历史成本 %d万）", code, sold, e.price,
                      shownRevenue, take.totalCost));
    remaining -= sold;
  }
}

// Finished goods and work in progress: the pieces that pay storage.
int64_t piecesHeld(const Company& c) {
  int64_t total = 0;
  // The sum is kept in 64 bits across every product's goods and work in progress.
  for (Product p : kProducts) total += int64_t{stockQty(c.goods[p])} + stockQty(c.wip[p]);
  return total;
}

struct LoanCharges {
  int64_t interest = 0;
  int64_t duePrincipal = 0;
};

// One period's interest on every loan, then one period less to run; loans
// that reach 0 are repaid and leave the list.
LoanCharges ageLoans(Company& c, int64_t surchargePct) {
  LoanCharges out;
  std::vector<Loan> kept;
  for (Loan& loan : c.loans) {
    // Interest is charged on every loan, including one falling due now. The rate is raised by the
    // surcharge in points: 100 at 5% plus 0 gives 5.
    out.interest += roundedDiv((int64_t{loan.ratePct} + surchargePct) * loan.principal, 100);
    // A loan on its last period, or below it, repays its principal and is not kept.
    if (loan.periodsRem <= 1) {
      out.duePrincipal += loan.principal;
    } else {
      loan.periodsRem -= 1;
      kept.push_back(std::move(loan));
    }
  }
  c.loans = std::move(kept);
  return out;
}

// Year-end depreciation of the finished lines and an owned factory.
int64_t depreciate(Company& c) {
  int64_t total = 0;
  for (ProdLine& line : c.lines) {
    if (!lineFinished(line) || line.lifeYears <= 0) continue;
    const int64_t depreciable = int64_t{line.origCost} - line.residualVal;
    if (line.accumDeprec >= depreciable) continue;
    // The annual charge is (cost − residual) / life, at least 1 and never past what is left to
    // depreciate. With 16 depreciable over 4 years and 14 already taken, the charge is min(4, 2) =
    // 2.
    const int64_t d = std::min(std::max<int64_t>(roundedDiv(depreciable, line.lifeYears), 1),
                               depreciable - line.accumDeprec);
    addClamped(line.accumDeprec, d);
    total += d;
  }
  if (c.factoryOwned) {
    const int64_t floorLeft = int64_t{c.factoryCost} - kFactoryFloorValue - c.factoryDeprec;
    if (floorLeft > 0) {
      const int64_t d = std::min<int64_t>(kFactoryDeprecPerYear, floorLeft);
      addClamped(c.factoryDeprec, d);
      total += d;
    }
  }
  return total;
}

std::string chargesSuffix(int32_t rent, int32_t tax, int64_t duePrincipal) {
  std::string suffix;
  if (rent > 0) suffix += strf(" + 厂房租金 %d万", rent);
  if (tax > 0) suffix += strf(" + 所得税 %d万", tax);
  if (duePrincipal > 0) suffix += strf("（到期还本 %d万）", clampToInt32(duePrincipal));
  return suffix;
}

void closePeriod(Company& c, Game& g, const Clock& clock, bool yearEnd) {
  const Rules& rules = g.rules;
  PeriodLedger& ledger = c.ledger;

  // Stock is counted before any charge is posted.
  const int64_t stock = piecesHeld(c);
  ledger.fixedAndMaint = clampToInt32(int64_t{lineMaint(c)} + rules.fixedCost);
  ledger.factoryRent = rules.enableClassic && !c.factoryOwned ? rules.factoryRentCost : 0;
  const int64_t surcharge = c.creditPenalty ? kCreditPenaltyRatePoints : 0;
  // The credit penalty surcharges this period's interest only, because it is cleared before the
  // loans are aged.
  c.creditPenalty = false;
  const LoanCharges loans = ageLoans(c, surcharge);
  ledger.storage = clampToInt32(int64_t{rules.storageFee} * stock);
  ledger.interest = clampToInt32(loans.interest);
  ledger.depreciation = yearEnd ? clampToInt32(depreciate(c)) : 0;

  // Every ledger charge, depreciation included, is set before the pre-tax figure is taken.
  const int32_t preTax = currentPeriodPreTax(c);
  int32_t tax = 0;
  if (yearEnd) {
    // At a year end, this period's result plus the year's accumulated results are taxed together,
    // and the accumulation restarts at 0. In other periods no tax is charged and the result is
    // only accumulated.
    tax = calcAnnualTax(c, clampToInt32(int64_t{preTax} + c.periodAccum), g.year, rules.taxRatePct);
    c.periodAccum = 0;
  } else {
    addClamped(c.periodAccum, preTax);
  }
  ledger.tax = tax;
  ledger.netProfit = clampToInt32(int64_t{preTax} - tax);

  // Depreciation is not a cash charge, and due principal leaves as financing cash rather than
  // operating cash.
  const int64_t charges =
      int64_t{ledger.fixedAndMaint} + ledger.factoryRent + ledger.storage + ledger.interest + ledger.tax;
  const int64_t outflow = charges + loans.duePrincipal;
  // The full outflow, principal included, is passed on before cash is reduced.
  ensureCashForMandatoryOutflow(c, g, clampToInt32(outflow));
  addClamped(c.cash, -outflow);
  addClamped(ledger.opCashOut, charges);
  if (loans.duePrincipal > 0) addClamped(ledger.finCashNet, -loans.duePrincipal);
  addClamped(c.retained, ledger.netProfit);

  addLog(c, g, strf("期末扣费：管理维护 %d万 + 仓储 %d万 + 利息 %d万%s", ledger.fixedAndMaint, ledger.storage,
                    ledger.interest, chargesSuffix(ledger.factoryRent, tax, loans.duePrincipal).c_str()));

  // The history row is written after all postings, so it holds the period's closing figures.
  PeriodHistory row;
  row.label = periodLabelFor(g.year, g.half, effectivePeriodsPerYear(rules));
  row.year = g.year;
  row.half = g.half;
  row.cash = c.cash;
  row.totalAssets = totalAssets(c);
  row.totalLiab = totalLiabilities(c);
  row.equity = equity(c);
  row.revenue = ledger.revenue;
  row.netProfit = ledger.netProfit;
  c.history.push_back(std::move(row));

  // A bankrupt company returns before any reporting snapshot and goes straight to done, with its
  // report marked done.
  if (equity(c) < 0) {
    c.bankrupt = true;
    c.stage = kStageDone;
    c.reportDone = true;
    addLog(c, g, kBankruptLog);
    addNews(g, clock, strf("预警：「%s」资不抵债，触发破产保护", c.name.c_str()));
    return;
  }
  c.stage = kStageReporting;
  // The snapshot taken on entering reporting is what a rollback to the reporting stage restores.
  saveSnapshot(c, kStageReporting);
  // An AI company's report counts as passed at the first try, and the company finishes at once.
  if (c.isAi) {
    c.reportDone = true;
    addClamped(c.reportTotalCnt, 1);
    addClamped(c.reportPassCnt, 1);
    c.stage = kStageDone;
  }
}

// A company outside a year-end settlement (bankrupt, or waiting for the next
// period) still ends its tax year, so the results of the quarters it settled
// are never taxed as another year's: a loss is carried forward as this
// year's, and a tax is paid and booked on its last closed period.
void endTaxYearOutsideMarket(Company& c, const Game& g) {
  // With nothing accumulated there is nothing to settle for the year.
  if (c.periodAccum == 0) return;
  const int32_t tax = calcAnnualTax(c, c.periodAccum, g.year, g.rules.taxRatePct);
  c.periodAccum = 0;
  // The accumulation is cleared even when no tax is due.
  if (tax <= 0) return;
  ensureCashForMandatoryOutflow(c, g, tax);
  addClamped(c.cash, -int64_t{tax});
  addClamped(c.ledger.opCashOut, tax);
  addClamped(c.ledger.tax, tax);
  addClamped(c.ledger.netProfit, -int64_t{tax});
  addClamped(c.retained, -int64_t{tax});
  // The tax is posted to the current ledger and to the last history row, so that row shows the tax
  // too.
  refreshLastHistoryRow(c);
  addLog(c, g, strf(kLateTaxLog, tax));
}

}  // namespace

void settleMarketAndEnterReport(Game& g, const Clock& clock) {
  // All matching happens before any company's period closes, so sales revenue is already in each
  // ledger at the close.
  for (Product p : kProducts)
    if (productOffered(g.rules, p)) matchProduct(g, p);

  // With 4 periods per year, only half 4 is a year end.
  const bool yearEnd = g.half == effectivePeriodsPerYear(g.rules);
  for (Company& c : g.companies) {
    if (inOpenPeriod(c)) {
      closePeriod(c, g, clock, yearEnd);
    } else if (yearEnd) {
      endTaxYearOutsideMarket(c, g);
    }
  }

  // The countdown is cleared along with closing the market.
  g.marketPhase = MarketPhase::kClosed;
  g.timerLabel.clear();
  g.timerEndAt = 0;
  addNews(g, clock, kSettledNews);
}

}  // namespace qintara
