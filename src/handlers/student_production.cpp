// Stage 2 purchasing and production: ordering raw material (delivered next
// period, or at once at a markup) and putting products into production at the
// exact FIFO cost of the material each piece uses plus the processing fee.
#include <optional>
#include <string>

#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "handlers/http_common.h"
#include "handlers/student_actions.h"
#include "handlers/student_bookings.h"
#include "types/text.h"

namespace qintara {
namespace {

constexpr int32_t kMaxBatch = 99;
// Characters of a raw-material code kept in the audit trail.
constexpr int kMaxShownCode = 16;

// Material per piece, processing fee per piece and the work-in-progress list.
struct Recipe {
  const char* product;
  int32_t r1PerPiece;
  int32_t r2PerPiece;
  int32_t feePerPiece;
  Batches Company::*wip;
};

constexpr Recipe kRecipes[] = {
    {"P1", 1, 0, 1, &Company::wipP1},
    {"P2", 1, 1, 2, &Company::wipP2},
    {"P3", 0, 2, 3, &Company::wipP3},
    {"P4", 1, 2, 4, &Company::wipP4},
};

const Recipe* findRecipe(const std::string& product) {
  for (const Recipe& r : kRecipes)
    if (product == r.product) return &r;
  return nullptr;
}

bool hasFinishedLine(const Company& c, bool semiCounts) {
  for (const ProdLine& line : c.lines)
    if (lineFinished(line) && (line.kind == kLineAuto || (semiCounts && line.kind == kLineSemi))) return true;
  return false;
}

// The refusal of a production order for this product, if any: development,
// the line it needs and the material in stock, in that order.
std::optional<std::string> productionRefusal(const Company& c, const Rules& rules, const std::string& product,
                                             int32_t n) {
  const int64_t r1 = stockQty(c.r1Batches), r2 = stockQty(c.r2Batches);
  if (product == "P1") {
    if (r1 < n) return strf("在库 R1 不足，需要 %d 份", n);
  } else if (product == "P2") {
    if (!isP2Unlocked(c, rules)) return strf("尚未完成 P2 研发（%d/%d）", c.p2DevDone, rules.p2DevPeriods);
    if (!hasFinishedLine(c, true)) return std::string("生产 P2 需至少 1 条已完工的【半自动线】或【全自动线】");
    if (r1 < n || r2 < n) return strf("在库原料不足，需 R1、R2 各 %d 份", n);
  } else if (product == "P3") {
    if (!isP3Unlocked(c, rules)) return strf("尚未完成 P3 研发（%d/%d）", c.p3DevDone, rules.p3DevPeriods);
    if (!hasFinishedLine(c, false)) return std::string("生产 P3 必须拥有已完工的【全自动柔性线】");
    if (r2 < 2 * int64_t{n}) return strf("在库 R2 不足，需 %d 份", 2 * n);
  } else if (product == "P4") {
    if (!rules.enableClassic) return std::string("当前模式未启用 P4 定制款");
    if (!isP4Unlocked(c, rules)) return strf("尚未完成 P4 研发（%d/%d）", c.p4DevDone, rules.p4DevPeriods);
    if (!hasFinishedLine(c, false)) return std::string("生产 P4 必须拥有已完工的【全自动柔性线】");
    if (r1 < n || r2 < 2 * int64_t{n}) return std::string("在库原料不足，每件 P4 需 1份R1 + 2份R2");
  } else {
    return std::string("未知产品型号");
  }
  return std::nullopt;
}

}  // namespace

Outcome buyRaw(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  const int32_t n = ctx.request.n;
  const bool urgent = ctx.request.action == "buy_raw_urgent";
  if (urgent && !rules.enableClassic) return Outcome::refuse("当前模式未开启紧急采购");
  if (n < 1 || n > kMaxBatch) return Outcome::refuse("采购数量需在 1～99 份之间");

  const bool isR2 = ctx.request.strParam == "R2";
  const char* label = isR2 ? "精加工原料(R2)" : "普通原料(R1)";
  const int64_t unit = int64_t{isR2 ? rules.r2Price : rules.r1Price} + (urgent ? rules.urgentRawMarkup : 0);
  const int64_t total = unit * n;
  if (c.cash < total)
    return Outcome::refuse(strf("现金不足！采购 %d 份%s需 %lld万", n, label, static_cast<long long>(total)));

  Bookings books;
  books.add(c.cash, -total).add(c.ledger.opCashOut, total);
  if (!fitsInt32(unit) || !books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  Batches& target = urgent ? (isR2 ? c.r2Batches : c.r1Batches) : (isR2 ? c.r2Transit : c.r1Transit);
  addLayer(target, n, static_cast<int32_t>(unit));

  const auto u = static_cast<long long>(unit), t = static_cast<long long>(total);
  ctx.log(urgent ? strf("紧急采购%s %d份（单价 %lld万，花费 %lld万，立即入库）", label, n, u, t)
                 : strf("下单采购%s %d份（单价 %lld万，花费 %lld万，下期初入库）", label, n, u, t));
  // The code is shown as sent, but cleaned and cut like all stored user text:
  // a raw request field could otherwise put a quarter megabyte into every
  // audit entry of the class file.
  ctx.audit(ctx.request.action, strf("%s %d份", cleanText(ctx.request.strParam, kMaxShownCode).c_str(), n));
  return Outcome::success(strf("采购%s %d份成功", label, n));
}

Outcome produce(ActionContext& ctx) {
  Company& c = ctx.company;
  const Rules& rules = ctx.game.rules;
  const int32_t n = ctx.request.n;
  const std::string& product = ctx.request.strParam;
  if (n < 1 || n > kMaxBatch) return Outcome::refuse("投产数量需在 1～99 件之间");
  const int64_t free = int64_t{totalCap(c)} - c.usedCap;
  if (n > free) return Outcome::refuse(strf("产能不足！本期剩余可用产能 %lld 件", static_cast<long long>(free)));
  if (auto refusal = productionRefusal(c, rules, product, n)) return Outcome::refuse(*refusal);

  const Recipe& recipe = *findRecipe(product);
  const int32_t fee = recipe.feePerPiece * n;
  if (c.cash < fee) return Outcome::refuse(strf("现金不足以支付加工费 %d万", fee));

  FifoTake r1 = consumeFIFO(c.r1Batches, recipe.r1PerPiece * n);
  FifoTake r2 = consumeFIFO(c.r2Batches, recipe.r2PerPiece * n);
  const std::vector<int32_t> r1Costs = r1.unitCosts(), r2Costs = r2.unitCosts();
  // Each piece costs its fee plus the exact material that goes into it: the
  // i-th R1 piece and the next r2PerPiece R2 pieces.
  std::vector<int64_t> pieceCosts;
  for (int32_t i = 0; i < n; ++i) {
    int64_t cost = recipe.feePerPiece;
    for (int32_t k = 0; k < recipe.r1PerPiece; ++k) cost += r1Costs[static_cast<size_t>(i * recipe.r1PerPiece + k)];
    for (int32_t k = 0; k < recipe.r2PerPiece; ++k) cost += r2Costs[static_cast<size_t>(i * recipe.r2PerPiece + k)];
    if (!fitsInt32(cost)) return Outcome::refuse(kMsgOutOfRange);
    pieceCosts.push_back(cost);
  }
  Bookings books;
  books.add(c.cash, -fee).add(c.ledger.opCashOut, fee).add(c.usedCap, n);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  c.r1Batches = std::move(r1.remaining);
  c.r2Batches = std::move(r2.remaining);
  Batches& wip = c.*recipe.wip;
  for (int64_t cost : pieceCosts) addLayer(wip, 1, static_cast<int32_t>(cost));

  ctx.log(strf("投产 %s %d件（加工费 %d万，转入在制品）", recipe.product, n, fee));
  ctx.audit("produce", strf("%s %d件", product.c_str(), n));
  return Outcome::success(strf("投产 %s %d件成功", product.c_str(), n));
}

}  // namespace qintara
