// Stage 2 purchasing and production.
#include <gtest/gtest.h>

#include "student_world.h"

namespace qintara::testing {
namespace {

using Layers = std::vector<std::pair<int, int>>;  // qty, unitCost

// layers turns a Batches into (qty, unitCost) pairs so they can be compared with EXPECT_EQ.
Layers layers(const Batches& b) {
  Layers out;
  for (const auto& x : b) out.push_back({x.qty, x.unitCost});
  return out;
}

Batches batches(const Layers& l) {
  Batches out;
  for (auto [q, u] : l) out.push_back({q, u});
  return out;
}

// A line with installLeft above 0 is still being installed. The tests below show it adds no
// capacity and does not count as a finished line of its kind.
ProdLine lineOf(int id, const char* kind, int installLeft = 0) {
  ProdLine l;
  l.id = id;
  l.kind = kind;
  l.installLeft = installLeft;
  return l;
}

TEST(Purchasing, MaterialChoiceMergingAndTheAuditTextAsSent) {
  StudentWorld w;
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  const int cash = c.cash;
  // Only the exact code "R2" picks R2; "r2", an empty code and "X" all buy R1. The audit keeps the
  // code as sent.
  for (const char* code : {"R1", "r2", "", "X"}) {
    auto r = w.act("甲-CEO", {{"action", "buy_raw"}, {"strParam", code}, {"n", 2}});
    ASSERT_TRUE(r.outcome.ok) << code;
    EXPECT_EQ(r.outcome.msg, "采购普通原料(R1) 2份成功");
    EXPECT_EQ(c.audit.back().detail, std::string(code) + " 2份");
  }
  // Four buys of 2 at price 2 merge into 8@2, and raising the price to 3 then opens a new layer.
  // Cash falls by 4×2×2 + 3 + 3×4 = 31, while raw stays empty because ordinary purchases wait in
  // transit.
  EXPECT_EQ(layers(c.transit[Material::kR1]), (Layers{{8, 2}}));  // same price: one layer
  w.game.rules.rawPrice[Material::kR1] = 3;
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "buy_raw"}, {"n", 1}}).outcome.ok);
  EXPECT_EQ(layers(c.transit[Material::kR1]), (Layers{{8, 2}, {1, 3}}));
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "buy_raw"}, {"strParam", "R2"}, {"n", 3}}).outcome.ok);
  EXPECT_EQ(layers(c.transit[Material::kR2]), (Layers{{3, 4}}));
  EXPECT_EQ(c.log.back(), "[第1年] 下单采购精加工原料(R2) 3份（单价 4万，花费 12万，下期初入库）");
  EXPECT_EQ(c.cash, cash - 16 - 3 - 12);
  EXPECT_EQ(c.ledger.opCashOut, 31);
  EXPECT_TRUE(c.raw[Material::kR1].empty());

  // The quantity must be 1..99, and urgent buying is off under the simple preset.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "buy_raw"}, {"n", 100}}).outcome.msg, "采购数量需在 1～99 份之间");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "buy_raw_urgent"}, {"n", 100}}).outcome.msg, "当前模式未开启紧急采购");
  c.cash = 11;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "buy_raw"}, {"strParam", "R2"}, {"n", 3}}).outcome.msg,
            "现金不足！采购 3 份精加工原料(R2)需 12万");
  // A long or hostile code is cleaned and cut before it reaches the audit trail.
  std::string huge = "<R1>" + std::string(200000, 'x');
  // The audit detail drops the angle brackets and keeps 16 characters: "R1" followed by 14 x.
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "buy_raw"}, {"strParam", huge}, {"n", 1}}).outcome.ok);
  EXPECT_EQ(c.audit.back().detail, "R1" + std::string(14, 'x') + " 1份");
}

// Under classic rules an urgent buy costs 6 per R2 instead of 4 and goes straight to raw. The
// period tag then carries the quarter.
TEST(Purchasing, UrgentPurchaseGoesToStockAtTheMarkup) {
  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  auto r = w.act("甲-CEO", {{"action", "buy_raw_urgent"}, {"strParam", "R2"}, {"n", 2}});
  ASSERT_TRUE(r.outcome.ok) << r.outcome.msg;
  EXPECT_EQ(layers(c.raw[Material::kR2]), (Layers{{2, 6}}));
  EXPECT_TRUE(c.transit[Material::kR2].empty());
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 紧急采购精加工原料(R2) 2份（单价 6万，花费 12万，立即入库）");
  EXPECT_EQ(c.audit.back().action, "buy_raw_urgent");
}

// Each piece takes its material FIFO and adds its fee. P1 uses one R1 plus fee 1: the R1 layers
// 2@3 and 5@4 give pieces at 4, 4 and 5, leaving 4@4 and taking 3 from cash.
TEST(Production, EachPieceCarriesTheCostOfItsOwnMaterial) {
  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.lines = {lineOf(1, "auto"), lineOf(2, "semi")};
  c.research[Research::kP2].done = c.research[Research::kP3].done = c.research[Research::kP4].done = 10;

  c.raw[Material::kR1] = batches({{2, 3}, {5, 4}});
  const int cash = c.cash;
  auto p1 = w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P1"}, {"n", 3}});
  ASSERT_TRUE(p1.outcome.ok) << p1.outcome.msg;
  EXPECT_EQ(p1.outcome.msg, "投产 P1 3件成功");
  EXPECT_EQ(layers(c.wip[Product::kP1]), (Layers{{2, 4}, {1, 5}}));
  EXPECT_EQ(layers(c.raw[Material::kR1]), (Layers{{4, 4}}));
  EXPECT_EQ(c.cash, cash - 3);
  EXPECT_EQ(c.usedCap, 3);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 投产 P1 3件（加工费 3万，转入在制品）");
  EXPECT_EQ(c.audit.back().detail, "P1 3件");

  c.raw[Material::kR2] = batches({{1, 2}, {3, 5}});
  // P3 uses two R2 plus fee 3: from 1@2 and 3@5, piece 1 costs 2+5+3 = 10 and piece 2 costs 5+5+3
  // = 13.
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P3"}, {"n", 2}}).outcome.ok);
  EXPECT_EQ(layers(c.wip[Product::kP3]), (Layers{{1, 10}, {1, 13}}));
  EXPECT_TRUE(c.raw[Material::kR2].empty());

  c.raw[Material::kR1] = batches({{1, 1}, {1, 2}});
  c.raw[Material::kR2] = batches({{3, 4}, {1, 6}});
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P4"}, {"n", 2}}).outcome.ok);
  // Piece 1: R1 1 + R2 4 + 4 + fee 4; piece 2: R1 2 + R2 4 + 6 + fee 4.
  EXPECT_EQ(layers(c.wip[Product::kP4]), (Layers{{1, 13}, {1, 16}}));

  c.raw[Material::kR1] = batches({{2, 2}});
  c.raw[Material::kR2] = batches({{2, 4}});
  // P2 uses R1 2 + R2 4 + fee 2 = 8 per piece. The fees total P1 3, P3 6, P4 8 and P2 4, and
  // usedCap is 3+2+2+2 = 9.
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P2"}, {"n", 2}}).outcome.ok);
  EXPECT_EQ(layers(c.wip[Product::kP2]), (Layers{{2, 8}}));  // equal costs merge
  EXPECT_EQ(c.usedCap, 9);
  EXPECT_EQ(c.ledger.opCashOut, 3 + 6 + 8 + 4);
}

// The finished auto line alone gives capacity 8, and the manual line that is still installing
// gives none, so 3 pieces remain. Capacity is checked before the product, so even the unknown P5
// gets the capacity message.
TEST(Production, CapacityComesFirstThenTheProductRules) {
  StudentWorld w;
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.lines = {lineOf(1, "auto"), lineOf(2, "manual", 1)};
  c.raw[Material::kR1] = batches({{20, 2}});
  c.raw[Material::kR2] = batches({{20, 4}});
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P1"}, {"n", 5}}).outcome.ok);
  EXPECT_EQ(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P1"}, {"n", 4}}).outcome.msg,
            "产能不足！本期剩余可用产能 3 件");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P5"}, {"n", 4}}).outcome.msg,
            "产能不足！本期剩余可用产能 3 件");

  struct Case {
    const char* product;
    int n;
    const char* msg;
  } cases[] = {
      {"P5", 1, "未知产品型号"},
      {"P2", 1, "尚未完成 P2 研发（0/2）"},
      {"P3", 1, "尚未完成 P3 研发（0/3）"},
      {"P4", 1, "当前模式未启用 P4 定制款"},
      {"P1", 0, "投产数量需在 1～99 件之间"},
      {"P1", 100, "投产数量需在 1～99 件之间"},
  };
  // Every case stays within the 3 remaining pieces, so each one reaches its product rule.
  for (const Case& k : cases)
    EXPECT_EQ(w.act("甲-CEO", {{"action", "produce"}, {"strParam", k.product}, {"n", k.n}}).outcome.msg, k.msg)
        << k.product;
}

TEST(Production, LineKindsStockAndFee) {
  StudentWorld w;
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.lines = {lineOf(1, "manual"), lineOf(2, "manual"), lineOf(3, "semi", 1)};
  c.research[Research::kP2].done = c.research[Research::kP3].done = 9;
  c.raw[Material::kR1] = batches({{1, 2}});
  c.raw[Material::kR2] = batches({{3, 4}});
  auto msg = [&](const char* product, int n) {
    return w.act("甲-CEO", {{"action", "produce"}, {"strParam", product}, {"n", n}}).outcome.msg;
  };
  // P2 needs a finished semi or auto line, and the semi line here is still installing. P3 needs a
  // finished auto line.
  EXPECT_EQ(msg("P2", 1), "生产 P2 需至少 1 条已完工的【半自动线】或【全自动线】");
  EXPECT_EQ(msg("P3", 1), "生产 P3 必须拥有已完工的【全自动柔性线】");
  c.lines[2].installLeft = 0;
  c.lines.push_back(lineOf(4, "auto"));
  // Stock needs: P1 one R1 per piece, P2 one R1 and one R2 per piece, P3 two R2 per piece, so 2
  // pieces need 4.
  EXPECT_EQ(msg("P1", 2), "在库 R1 不足，需要 2 份");
  EXPECT_EQ(msg("P2", 2), "在库原料不足，需 R1、R2 各 2 份");
  EXPECT_EQ(msg("P3", 2), "在库 R2 不足，需 4 份");
  c.cash = 2;
  // Cash 2 cannot cover P3's fee of 3. The refusals leave raw material and usedCap untouched.
  EXPECT_EQ(msg("P3", 1), "现金不足以支付加工费 3万");
  EXPECT_EQ(layers(c.raw[Material::kR2]), (Layers{{3, 4}}));  // nothing consumed by refusals
  EXPECT_EQ(c.usedCap, 0);
}

TEST(Production, ClassicP4NeedsDevelopmentLineAndMaterial) {
  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.lines = {lineOf(1, "semi")};
  c.raw[Material::kR1] = batches({{1, 2}});
  c.raw[Material::kR2] = batches({{1, 4}});
  auto msg = [&] { return w.act("甲-CEO", {{"action", "produce"}, {"strParam", "P4"}, {"n", 1}}).outcome.msg; };
  // Classic P4 is checked in this order: research (4 points), then a finished auto line, then
  // material of one R1 and two R2 per piece; here only one R2 is in stock.
  EXPECT_EQ(msg(), "尚未完成 P4 研发（0/4）");
  c.research[Research::kP4].done = 4;
  EXPECT_EQ(msg(), "生产 P4 必须拥有已完工的【全自动柔性线】");
  c.lines.push_back(lineOf(2, "auto"));
  EXPECT_EQ(msg(), "在库原料不足，每件 P4 需 1份R1 + 2份R2");
}

}  // namespace
}  // namespace qintara::testing
