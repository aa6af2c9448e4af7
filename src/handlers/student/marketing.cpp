// Stage 3 marketing: locking the advertising budget, picking or passing in the
// contract draft, and offering leftover stock in the free bidding.
#include <optional>
#include <string>

#include "accounting/fifo.h"
#include "accounting/unlocks.h"
#include "engine/draft.h"
#include "engine/engine_common.h"
#include "handlers/student/actions.h"
#include "handlers/student/bookings.h"
#include "base/text.h"

namespace qintara {
namespace {

// Upper bound of the advertising budget; the refusal text repeats 500, so both must change
// together.
constexpr int32_t kMaxAdvertising = 500;

// Whether the draft turn is this company's.
bool isOurTurn(const Game& game, const Company& c) {
  // The && keeps draftOrder from being indexed unless draftTurnOpen holds first.
  return draftTurnOpen(game) && game.draftOrder[static_cast<size_t>(game.draftIdx)] == c.id;
}

// The finished-goods layers of a product code, or nullptr.
Batches* finishedGoods(Company& c, const std::string& code) {
  const auto product = productOf(code);
  return product ? &c.goods[*product] : nullptr;
}

bool marketOpen(const Company& c, const std::string& key) {
  auto it = c.markets.find(key);
  return it != c.markets.end() && it->second;
}

// The refusal of a contract's certificate, if the company lacks it. A code of
// no certificate asks for nothing.
std::optional<std::string> certificateRefusal(const Company& c, const Rules& rules, const std::string& needIso) {
  const auto item = researchOf(needIso);
  // There is no refusal when the code names no research item, when it names a product development
  // rather than a certificate, or when the research is done.
  if (!item || spec(*item).product || researchDone(c, rules, *item)) return std::nullopt;
  return strf("该合同要求【%s 认证】，本公司尚未取得", spec(*item).code);
}

}  // namespace

Outcome lockAdvertising(ActionContext& ctx) {
  Company& c = ctx.company;
  const int32_t n = ctx.request.n;
  // A second lock is refused while adLocked is set, so the budget is spent once.
  if (c.adLocked) return Outcome::refuse("本期广告费已锁定");
  if (n < 0 || n > kMaxAdvertising) return Outcome::refuse("广告费需在 0～500 万之间");
  // Zero passes every check, so a company can lock without spending.
  if (c.cash < n) return Outcome::refuse(strf("现金不足！当前仅有 %d万", c.cash));

  Bookings books;
  // fit() checks all four bookings together before any of them applies. Locking 120 with 300 cash
  // leaves 180 cash, sets both ad spend fields to 120 and adds 120 to operating cash out.
  books.add(c.cash, -int64_t{n}).set(c.adSpend, n).set(c.ledger.adSpend, n).add(c.ledger.opCashOut, n);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  c.adLocked = true;
  c.adAt = ctx.clock.unixNanos();

  ctx.log(strf("投入广告营销费 %d万，已锁定顺位资格", n));
  ctx.audit("lock_ad", strf("%d万", n));
  return Outcome::success(strf("广告费 %d万已锁定", n));
}

Outcome pickContract(ActionContext& ctx) {
  Game& game = ctx.game;
  Company& c = ctx.company;
  if (!isOurTurn(game, c)) return Outcome::refuse("还没轮到你们公司挑单");
  Contract* contract = nullptr;
  for (Contract& k : game.contracts) {
    if (k.id == ctx.request.n) {
      contract = &k;
      break;
    }
  }
  // takenBy of 0 marks a free contract; a taken one gets the same refusal as an unknown id.
  if (!contract || contract->takenBy != 0) return Outcome::refuse("该合同已被抢走或不存在");
  // The market gate applies only under classic rules and only to contracts that name a market.
  if (game.rules.enableClassic && !contract->market.empty() && !marketOpen(c, contract->market))
    return Outcome::refuse(strf("该合同属于【%s】，本公司尚未开拓该市场", marketLabel(contract->market)));
  if (auto refusal = certificateRefusal(c, game.rules, contract->needIso)) return Outcome::refuse(*refusal);
  Batches* stock = finishedGoods(c, contract->product);
  // The stock is not overwritten here: the layers left in take.remaining replace it only after the
  // bookings apply, so a refusal below leaves the goods as they were.
  FIFOTake take = stock ? consumeFIFO(*stock, contract->qty) : FIFOTake{};
  if (!take.ok)
    return Outcome::refuse(strf("%s 成品库存不足（需 %d 件）", contract->product.c_str(), contract->qty));

  const int64_t revenue = int64_t{contract->qty} * contract->price;
  // An AR period count below 1 is paid on delivery. Otherwise the revenue is booked now and the
  // cash waits in an ARItem; for example, 10 pieces at 6 give 60 with arPeriods 2.
  const bool onDelivery = contract->arPeriods < 1;
  Bookings books;
  books.add(c.ledger.revenue, revenue).add(c.ledger.cogs, take.totalCost);
  if (onDelivery) books.add(c.cash, revenue).add(c.ledger.opCashIn, revenue);
  // Revenue must also fit int32, since the ARItem and the log texts cast it down.
  if (!fitsInt32(revenue) || !books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  *stock = std::move(take.remaining);
  contract->takenBy = c.id;
  contract->takenStr = c.name;
  if (!onDelivery) c.arItems.push_back(ARItem{static_cast<int32_t>(revenue), contract->arPeriods});

  const std::string term = onDelivery ? std::string("现款到账") : strf("%d期账期", contract->arPeriods);
  const char* product = contract->product.c_str();
  game.marketLog.push_back(strf("[挑单] %s 抢下 #%d合同（%s %d件 @%d万 = %d万，%s）", c.name.c_str(), contract->id,
                                product, contract->qty, contract->price, static_cast<int32_t>(revenue),
                                term.c_str()));
  ctx.log(strf("挑单成功：交付 %s %d件，收入 %d万（结转历史成本 %d万，%s）", product, contract->qty,
               static_cast<int32_t>(revenue), take.totalCost, term.c_str()));
  ctx.audit("pick_contract", strf("#%d %s %d件", contract->id, product, contract->qty));
  // The turn passes only after the books, the stock and the contract are updated.
  advanceDraftTurn(game, ctx.clock);
  return Outcome::success("挑单成交成功");
}

Outcome skipDraft(ActionContext& ctx) {
  Game& game = ctx.game;
  Company& c = ctx.company;
  if (!isOurTurn(game, c)) return Outcome::refuse("还没轮到你们公司");
  game.marketLog.push_back(strf("[挑单] %s 放弃本轮挑单", c.name.c_str()));
  ctx.log("放弃本轮定向挑单");
  ctx.audit("skip_draft", "放弃挑单");
  // Passing also moves the draft on, just as a pick does.
  advanceDraftTurn(game, ctx.clock);
  return Outcome::success("已跳过本轮挑单");
}

Outcome submitBids(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  const ActionRequest& r = ctx.request;
  // Every product's offer is checked, those the rules do not offer included.
  for (Product p : kProducts)
    if (r.offers[p].qty < 0 || r.offers[p].qty > stockQty(c.goods[p]))
      return Outcome::refuse("报价数量不能超过现有成品库存");
  // Prices are checked only where a quantity is offered.
  for (Product p : kProducts)
    if (r.offers[p].qty >= 1 && (r.offers[p].price < 1 || r.offers[p].price > rules.maxPrice[p]))
      return Outcome::refuse("报价单价必须在 1 万至最高限价之间");

  const int64_t now = ctx.clock.unixNanos();
  for (Product p : kProducts)
    if (productOffered(rules, p)) c.bids[spec(p).code] = Bid{r.offers[p].qty, r.offers[p].price, now};
  c.bidSubmitted = true;

  const auto& o = r.offers;
  ctx.log(strf("提交尾货自由竞价：P1(%d@%d) P2(%d@%d) P3(%d@%d)", o[Product::kP1].qty, o[Product::kP1].price,
               o[Product::kP2].qty, o[Product::kP2].price, o[Product::kP3].qty, o[Product::kP3].price));
  ctx.audit("submit_bids", "提交尾货竞价");
  return Outcome::success("尾货自由竞价已提交，等待老师统一撮合");
}

}  // namespace qintara
