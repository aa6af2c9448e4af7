// Stage 2 purchasing and production: ordering raw material (delivered next
// period, or at once at a markup) and putting products into production at the
// exact FIFO cost of the material each piece uses plus the processing fee.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "handlers/http_common.h"
#include "handlers/student/actions.h"
#include "handlers/student/bookings.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr int32_t kMaxBatch = 99;
// Characters of a raw-material code kept in the audit trail.
constexpr int kMaxShownCode = 16;

constexpr PerMaterial<const char*> kMaterialLabels{{{"普通原料(R1)", "精加工原料(R2)"}}};

// The refusal when no finished line can make the product (none for P1: free
// capacity means a finished line).
constexpr PerProduct<const char*> kNoLine{{{
    nullptr,
    "生产 P2 需至少 1 条已完工的【半自动线】或【全自动线】",
    "生产 P3 必须拥有已完工的【全自动柔性线】",
    "生产 P4 必须拥有已完工的【全自动柔性线】",
}}};

// The refusal when the material in stock does not cover the batch; %d is the
// largest quantity of one material the batch needs.
constexpr PerProduct<const char*> kShortage{{{
    "在库 R1 不足，需要 %d 份",
    "在库原料不足，需 R1、R2 各 %d 份",
    "在库 R2 不足，需 %d 份",
    "在库原料不足，每件 P4 需 1份R1 + 2份R2",
}}};

// The refusal of a production order of n pieces, if any: the rules, the
// development, the line it needs and the material in stock, in that order.
std::optional<std::string> productionRefusal(const Company& c, const Rules& rules, Product product, int32_t n) {
  const ProductSpec& p = spec(product);
  if (!productOffered(rules, product)) return std::string(kMsgP4Disabled);
  if (p.development && !researchDone(c, rules, *p.development))
    return strf("尚未完成 %s 研发（%d/%d）", p.code, c.research[*p.development].done,
                rules.researchTerms[*p.development].periods);
  if (kNoLine[product] && !hasFinishedLine(c, p.leastLine)) return std::string(kNoLine[product]);
  int64_t largestNeed = 0;
  bool shortOfMaterial = false;
  for (Material m : kMaterials) {
    const int64_t need = int64_t{p.materialsPerPiece[m]} * n;
    largestNeed = std::max(largestNeed, need);
    shortOfMaterial = shortOfMaterial || stockQty(c.raw[m]) < need;
  }
  if (shortOfMaterial) return strf(kShortage[product], static_cast<int>(largestNeed));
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

  // Any code but R2 buys R1.
  const Material material = materialOf(ctx.request.strParam) == Material::kR2 ? Material::kR2 : Material::kR1;
  const char* label = kMaterialLabels[material];
  const int64_t unit = int64_t{rules.rawPrice[material]} + (urgent ? rules.urgentRawMarkup : 0);
  const int64_t total = unit * n;
  if (c.cash < total)
    return Outcome::refuse(strf("现金不足！采购 %d 份%s需 %lld万", n, label, static_cast<long long>(total)));

  Bookings books;
  books.add(c.cash, -total).add(c.ledger.opCashOut, total);
  if (!fitsInt32(unit) || !books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  addLayer(urgent ? c.raw[material] : c.transit[material], n, static_cast<int32_t>(unit));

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
  if (n < 1 || n > kMaxBatch) return Outcome::refuse("投产数量需在 1～99 件之间");
  const int64_t free = int64_t{totalCap(c)} - c.usedCap;
  if (n > free) return Outcome::refuse(strf("产能不足！本期剩余可用产能 %lld 件", static_cast<long long>(free)));
  const std::optional<Product> product = productOf(ctx.request.strParam);
  if (!product) return Outcome::refuse("未知产品型号");
  if (auto refusal = productionRefusal(c, rules, *product, n)) return Outcome::refuse(*refusal);

  const ProductSpec& recipe = spec(*product);
  const int32_t fee = recipe.processingFee * n;
  if (c.cash < fee) return Outcome::refuse(strf("现金不足以支付加工费 %d万", fee));

  PerMaterial<FIFOTake> taken;
  PerMaterial<std::vector<int32_t>> unitCosts;
  for (Material m : kMaterials) {
    taken[m] = consumeFIFO(c.raw[m], recipe.materialsPerPiece[m] * n);
    unitCosts[m] = taken[m].unitCosts();
  }
  // Each piece costs its fee plus the exact material that goes into it: the
  // i-th piece takes the i-th run of each material's pieces, in FIFO order.
  std::vector<int64_t> pieceCosts;
  for (int32_t i = 0; i < n; ++i) {
    int64_t cost = recipe.processingFee;
    for (Material m : kMaterials) {
      const int32_t per = recipe.materialsPerPiece[m];
      for (int32_t k = 0; k < per; ++k) cost += unitCosts[m][static_cast<size_t>(i * per + k)];
    }
    if (!fitsInt32(cost)) return Outcome::refuse(kMsgOutOfRange);
    pieceCosts.push_back(cost);
  }
  Bookings books;
  books.add(c.cash, -fee).add(c.ledger.opCashOut, fee).add(c.usedCap, n);
  if (!books.fit()) return Outcome::refuse(kMsgOutOfRange);
  books.apply();
  for (Material m : kMaterials) c.raw[m] = std::move(taken[m].remaining);
  Batches& wip = c.wip[*product];
  for (int64_t cost : pieceCosts) addLayer(wip, 1, static_cast<int32_t>(cost));

  ctx.log(strf("投产 %s %d件（加工费 %d万，转入在制品）", recipe.code, n, fee));
  ctx.audit("produce", strf("%s %d件", recipe.code, n));
  return Outcome::success(strf("投产 %s %d件成功", recipe.code, n));
}

}  // namespace qintara
