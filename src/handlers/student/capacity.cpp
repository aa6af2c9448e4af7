// Stage 2 capacity and development: building and selling production lines,
// buying the factory, paying a period of product development or certification,
// and paying a period of market development.
#include <algorithm>
#include <optional>
#include <string>

#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "handlers/student/actions.h"
#include "handlers/student/bookings.h"
#include "base/text.h"

namespace qintara {
namespace {

// The refusal of an item already done or paid this period, and the log line of
// a payment (cost, periods done, periods needed).
struct ResearchTexts {
  // Shown when the item is already done or was paid this period.
  const char* refusal;
  // Format taking cost, periods done and periods needed, in that order, as %d.
  const char* logText;
};

// Read by research item in investResearch, one pair per item.
constexpr PerResearch<ResearchTexts> kResearchTexts{{{
    {"P2 研发已完成或本期已投入", "投入 P2 研发费 %d万（进度 %d/%d）"},
    {"P3 研发已完成或本期已投入", "投入 P3 研发费 %d万（进度 %d/%d）"},
    {"P4 研发已完成或本期已投入", "投入 P4 研发费 %d万（进度 %d/%d）"},
    {"ISO9000 已获批或本期已投入", "投入 ISO9000 认证费 %d万（进度 %d/%d）"},
    {"ISO14000 已获批或本期已投入", "投入 ISO14000 认证费 %d万（进度 %d/%d）"},
}}};

// A key absent from the map reads as false or 0, without adding it.
template <class V>
V readKey(const std::map<std::string, V>& map, const std::string& key) {
  // A const find rather than operator[], so a missing key does not grow the map.
  auto it = map.find(key);
  return it == map.end() ? V{} : it->second;
}

}  // namespace

// Refuses at the line cap, an unknown kind or too little cash. Otherwise it books the cost out of
// cash and investing cash flow, bumps nextLineId and appends a line built from the rules. Example:
// cash 50 and cost 40 leave cash 10 and invCashNet 40 lower.
Outcome buildLine(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  if (c.lines.size() >= static_cast<size_t>(kMaxLinesPerCompany)) return Outcome::refuse("厂房产线位已达上限（12条）");
  const std::optional<LineKind> kind = lineKindOf(ctx.request.strParam);
  if (!kind) return Outcome::refuse("请选择生产线类型");
  const char* name = spec(*kind).name;
  const int32_t cost = rules.lineTerms[*kind].cost;
  if (c.cash < cost) return Outcome::refuse(strf("货币资金不足！建设%s需要 %d万", name, cost));

  Bookings books;
  // nextLineId is raised before newLine reads it, so with nextLineId 3 the new line is given 4.
  books.add(c.cash, -int64_t{cost}).add(c.ledger.invCashNet, -int64_t{cost}).add(c.nextLineId, 1);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  const ProdLine line = newLine(c.nextLineId, *kind, rules);
  c.lines.push_back(line);

  // An installLeft below 1 means the line can produce this period.
  const std::string install =
      line.installLeft >= 1 ? strf("需安装 %d 期后投产", line.installLeft) : std::string("本期即可投产");
  ctx.log(strf("新建 #%d %s（花费 %d万，%s）", line.id, name, cost, install.c_str()));
  ctx.audit("build_line", name);
  return Outcome::success(strf("新建%s成功（%s）", name, install.c_str()));
}

// A lineId of 1 or more picks that line. A lineId of 0 picks the first line whose kind equals
// strParam. A negative id matches nothing.
Outcome sellLine(ActionContext& ctx) {
  Company& c = ctx.company;
  const int32_t lineId = ctx.request.lineId;
  auto it = std::find_if(c.lines.begin(), c.lines.end(), [&](const ProdLine& line) {
    return lineId >= 1 ? line.id == lineId : lineId == 0 && line.kind == ctx.request.strParam;
  });
  if (it == c.lines.end()) return Outcome::refuse("没有可变卖的对应生产线");
  // Only a finished line takes capacity away when sold.
  const int64_t capacity = lineFinished(*it) ? lineCapacity(it->kind) : 0;
  if (int64_t{totalCap(c)} - capacity < c.usedCap)
    return Outcome::refuse("该产线本期已投入排产，请在下期再进行变卖处置");

  // Copied before erase so the log can still name the sold line.
  const ProdLine line = *it;
  const int64_t bookValue = std::max<int64_t>(int64_t{line.origCost} - line.accumDeprec, 0);
  // Worked example: origCost 50, accumDeprec 30, residual 10 give book value 20, cash max(10, 25)
  // = 25 and gain +5. The gain is negative when the cash is below book value.
  const int64_t cash = std::max<int64_t>(line.residualVal, line.origCost / 2);
  const int64_t gain = cash - bookValue;
  Bookings books;
  books.add(c.cash, cash).add(c.ledger.invCashNet, cash).add(c.ledger.disposalGain, gain);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  // The line is removed only after the books took the change.
  c.lines.erase(it);

  const auto s = static_cast<long long>(cash), b = static_cast<long long>(bookValue),
             g = static_cast<long long>(gain);
  ctx.log(strf("变卖 #%d 产线(%s)：残值现金 +%lld万，冲减累计折旧 %d万，账面净值 %lld万，资产处置损益 %+lld万",
               line.id, line.kind.c_str(), s, line.accumDeprec, b, g));
  ctx.audit("sell_line", strf("#%d %s", line.id, line.kind.c_str()));
  return Outcome::success(strf("变卖成功，回笼现金 +%lld万（处置损益 %+lld万）", s, g));
}

// One purchase per company. The price is deducted from cash and investing cash flow and kept as
// factoryCost.
Outcome buyFactory(ActionContext& ctx) {
  Company& c = ctx.company;
  const int32_t price = ctx.game.rules.factoryBuyCost;
  if (c.factoryOwned) return Outcome::refuse("本公司已拥有自有厂房");
  if (c.cash < price) return Outcome::refuse(strf("货币资金不足！购买自有厂房需 %d万", price));

  Bookings books;
  books.add(c.cash, -int64_t{price}).add(c.ledger.invCashNet, -int64_t{price});
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  c.factoryOwned = true;
  c.factoryCost = price;

  ctx.log(strf("购买自有标准厂房（花费 %d万，后续免付厂房租金）", price));
  ctx.audit("buy_factory", strf("%d万", price));
  return Outcome::success("购买自有厂房成功");
}

// At most one payment per item per period, and none once the item is done. The cost is booked as
// expense and operating cash out.
Outcome investResearch(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  const std::optional<Research> item = researchOf(ctx.request.strParam);
  if (!item) return Outcome::refuse("未知研发/认证项目");
  const auto product = spec(*item).product;
  // Items tied to a product the rules do not offer get the P4 refusal.
  if (product && !productOffered(rules, *product)) return Outcome::refuse(kMsgP4Disabled);
  ResearchProgress& progress = c.research[*item];
  const ResearchTerms& terms = rules.researchTerms[*item];
  if (researchDone(c, rules, *item) || progress.paid) return Outcome::refuse(kResearchTexts[*item].refusal);
  const int32_t cost = terms.costPer;
  if (c.cash < cost) return Outcome::refuse(strf("现金不足，需 %d万", cost));

  Bookings books;
  books.add(c.cash, -int64_t{cost}).add(c.ledger.rdAndIso, cost).add(c.ledger.opCashOut, cost);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  // Only the paid flag changes here; the log shows progress.done as it stands.
  progress.paid = true;

  ctx.log(strf(kResearchTexts[*item].logText, cost, progress.done, terms.periods));
  ctx.audit("invest_rd", ctx.request.strParam);
  return Outcome::success("本期研发/认证投入已登记");
}

// Pays one period of development for a market that is neither open nor paid this period.
Outcome investMarket(ActionContext& ctx) {
  Company& c = ctx.company;
  const std::string& key = ctx.request.strParam;
  // The local market is open from the start and needs no development.
  const MarketSpec* market = findMarket(key);
  // A market needing no development periods is refused like an unknown name.
  if (!market || market->periodsNeeded == 0) return Outcome::refuse("无效的市场名称");
  // Open and paid-this-period are both read without adding keys.
  if (readKey(c.markets, key) || readKey(c.marketDevPaid, key)) return Outcome::refuse("该市场已开拓或本期已投入");
  const int32_t cost = market->costPerPeriod;
  if (c.cash < cost) return Outcome::refuse(strf("现金不足，开拓%s需 %d万", market->label, cost));

  Bookings books;
  books.add(c.cash, -int64_t{cost}).add(c.ledger.marketDevCost, cost).add(c.ledger.opCashOut, cost);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  // operator[] adds the key on the first payment.
  c.marketDevPaid[key] = true;

  // A market never developed reads 0 done periods.
  ctx.log(strf("投入 %s 开拓费 %d万（进度 %d/%d）", market->label, cost, readKey(c.marketDevDone, key),
               market->periodsNeeded));
  ctx.audit("invest_market", key);
  return Outcome::success("市场开拓投入已登记");
}

}  // namespace qintara
