// Stage 2 lines, factory, development, certification and market development.
#include <gtest/gtest.h>

#include "student_world.h"

namespace qintara::testing {
namespace {

// A line with its book values: cost, depreciation so far and residual value.
ProdLine valuedLine(int id, const char* kind, int origCost = 0, int accum = 0, int residual = 0, int installLeft = 0) {
  // Only the fields given are set; every other field keeps its default.
  ProdLine l;
  l.id = id;
  l.kind = kind;
  l.origCost = origCost;
  l.accumDeprec = accum;
  l.residualVal = residual;
  l.installLeft = installLeft;
  return l;
}

// In classic mode the auto line gets id 2 after the initial manual line. It costs 50 of 1000 cash
// and counts as investing cash out. The unknown type "robot" is refused for its type here. At
// twelve lines the same request gets the limit message, so the limit is checked first.
TEST(Lines, BuildingUpToTwelveAndTheInstallationText) {
  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.cash = 1000;
  auto r = w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "auto"}});
  ASSERT_TRUE(r.outcome.ok);
  EXPECT_EQ(r.outcome.msg, "新建全自动柔性线成功（需安装 2 期后投产）");
  const ProdLine& l = c.lines.back();
  EXPECT_EQ(l.id, 2);  // after the initial manual line
  EXPECT_EQ(c.nextLineId, 2);
  EXPECT_EQ(l.kind, "auto");
  EXPECT_EQ(l.origCost, 50);
  EXPECT_EQ(l.residualVal, 10);
  EXPECT_EQ(l.lifeYears, 8);
  EXPECT_EQ(l.installLeft, 2);
  EXPECT_EQ(c.cash, 950);
  EXPECT_EQ(c.ledger.invCashNet, -50);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 新建 #2 全自动柔性线（花费 50万，需安装 2 期后投产）");
  EXPECT_EQ(c.audit.back().detail, "全自动柔性线");
  auto manual = w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "manual"}});
  EXPECT_EQ(manual.outcome.msg, "新建手动生产线成功（本期即可投产）");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "robot"}}).outcome.msg, "请选择生产线类型");

  while (c.lines.size() < 12) c.lines.push_back(valuedLine(99, "manual"));
  EXPECT_EQ(w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "robot"}}).outcome.msg,
            "厂房产线位已达上限（12条）");
  // Selling one of the filler lines, which have zero values and are not installing, frees a slot.
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "sell_line"}, {"lineId", 99}}).outcome.ok);
  EXPECT_TRUE(w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "semi"}}).outcome.ok);
  // Removing the semi line just built brings the count back under twelve. Cash 29 is then one
  // short of its cost of 30.
  c.lines.pop_back();
  c.cash = 29;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "build_line"}, {"strParam", "semi"}}).outcome.msg,
            "货币资金不足！建设半自动生产线需要 30万");
}

// Traced from the expectations: the auto line has book value 50 - 20 = 30 and brings 25 cash, a
// gain of -5. The manual line has book value 15 - 12 = 3 and brings 7, a gain of +4. Together that
// is cash +32 and disposal gain -1.
TEST(Lines, SellingBooksCashGainAndKeepsUsedCapacity) {
  StudentWorld w;
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.lines = {valuedLine(1, "auto", 50, 20, 10), valuedLine(2, "manual", 15, 12, 3), valuedLine(3, "semi", 30, 0, 6, 1),
             valuedLine(4, "semi", 30)};
  c.usedCap = 5;
  const int cash = c.cash;
  // Capacity 8 + 4 + 6 = 18; without the auto line 10 >= 5.
  auto sold = w.act("甲-CEO", {{"action", "sell_line"}, {"lineId", 1}});
  ASSERT_TRUE(sold.outcome.ok);
  EXPECT_EQ(sold.outcome.msg, "变卖成功，回笼现金 +25万（处置损益 -5万）");
  EXPECT_EQ(c.log.back(),
            "[第1年] 变卖 #1 产线(auto)：残值现金 +25万，冲减累计折旧 20万，账面净值 30万，资产处置损益 -5万");
  EXPECT_EQ(c.audit.back().detail, "#1 auto");
  auto manual = w.act("甲-CEO", {{"action", "sell_line"}, {"lineId", 2}});
  EXPECT_EQ(manual.outcome.msg, "变卖成功，回笼现金 +7万（处置损益 +4万）");
  EXPECT_EQ(c.cash, cash + 32);
  EXPECT_EQ(c.ledger.invCashNet, 32);
  EXPECT_EQ(c.ledger.disposalGain, -1);
  // Capacity now 6 (the semi line 3 is still being installed): selling the
  // finished semi line would leave 0 < 5.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "sell_line"}, {"lineId", 4}}).outcome.msg,
            "该产线本期已投入排产，请在下期再进行变卖处置");
  // A line still being installed can always be sold; lineId 0 picks by kind.
  auto first = w.act("甲-CEO", {{"action", "sell_line"}, {"strParam", "semi"}});
  // The installing semi line (cost 30, no depreciation) is chosen over the finished one and sold
  // for 15, a loss of 15.
  EXPECT_EQ(first.outcome.msg, "变卖成功，回笼现金 +15万（处置损益 -15万）");
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(c.lines[0].id, 4);
  // A negative id, an id no line has and an unknown kind all give the same refusal.
  for (Json bad : {Json{{"lineId", -1}, {"strParam", "semi"}}, Json{{"lineId", 7}}, Json{{"strParam", "robot"}}}) {
    bad["action"] = "sell_line";
    EXPECT_EQ(w.act("甲-CEO", bad).outcome.msg, "没有可变卖的对应生产线") << bad.dump();
  }
}

// Simple mode refuses outright. In classic, 39 is one short of the price of 40. With 45 the
// purchase leaves 5, and a second purchase is refused.
TEST(Factory, ClassicOnlyOnceAndPaidInCash) {
  StudentWorld simple;
  simple.addCompany("甲", 3);
  EXPECT_EQ(simple.act("甲-CEO", {{"action", "buy_factory"}}).outcome.msg, "当前为简化模式，无需购买厂房");

  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  c.cash = 39;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "buy_factory"}}).outcome.msg, "货币资金不足！购买自有厂房需 40万");
  c.cash = 45;
  auto r = w.act("甲-CEO", {{"action", "buy_factory"}});
  EXPECT_EQ(r.outcome.msg, "购买自有厂房成功");
  EXPECT_TRUE(c.factoryOwned);
  EXPECT_EQ(c.factoryCost, 40);
  EXPECT_EQ(c.cash, 5);
  EXPECT_EQ(c.ledger.invCashNet, -40);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 购买自有标准厂房（花费 40万，后续免付厂房租金）");
  EXPECT_EQ(c.audit.back().detail, "40万");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "buy_factory"}}).outcome.msg, "本公司已拥有自有厂房");
}

// P2 takes two payments of 4, at most one per period. Each payment counts as research spending and
// as operating cash out.
TEST(Research, OnePaymentPerPeriodUntilDone) {
  StudentWorld w;
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  const int cash = c.cash;
  auto r = w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P2"}});
  EXPECT_EQ(r.outcome.msg, "本期研发/认证投入已登记");
  EXPECT_TRUE(c.research[Research::kP2].paid);
  EXPECT_EQ(c.cash, cash - 4);
  EXPECT_EQ(c.ledger.rdAndIso, 4);
  EXPECT_EQ(c.ledger.opCashOut, 4);
  EXPECT_EQ(c.log.back(), "[第1年] 投入 P2 研发费 4万（进度 0/2）");
  EXPECT_EQ(c.audit.back().detail, "P2");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P2"}}).outcome.msg,
            "P2 研发已完成或本期已投入");
  // The next period: the flag is cleared and one period is done.
  c.research[Research::kP2].paid = false;
  c.research[Research::kP2].done = 1;
  EXPECT_TRUE(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P2"}}).outcome.ok);
  c.research[Research::kP2].paid = false;
  c.research[Research::kP2].done = 2;
  // With done at 2 of 2, P2 is finished and refused under the same message as a second payment in
  // one period.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P2"}}).outcome.msg,
            "P2 研发已完成或本期已投入");

  EXPECT_TRUE(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P3"}}).outcome.ok);
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "P4"}}).outcome.msg, "当前模式未启用 P4 定制款");
  // Project keys are case-sensitive: "iso9000" is unknown while "ISO9000" is accepted.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "iso9000"}}).outcome.msg, "未知研发/认证项目");
  auto iso = w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "ISO14000"}});
  ASSERT_TRUE(iso.outcome.ok);
  EXPECT_EQ(c.log.back(), "[第1年] 投入 ISO14000 认证费 3万（进度 0/2）");
  c.cash = 2;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_rd"}, {"strParam", "ISO9000"}}).outcome.msg, "现金不足，需 3万");
}

// In classic mode, Asia costs 4 and needs three payments; progress starts from the marketDevDone
// value set here, so the log shows 1/3.
TEST(MarketDevelopment, KeysCostsAndProgress) {
  StudentWorld w("classic");
  w.addCompany("甲", 2);
  Company& c = w.company(0);
  const int cash = c.cash;
  c.marketDevDone["asia"] = 1;
  auto r = w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "asia"}});
  EXPECT_EQ(r.outcome.msg, "市场开拓投入已登记");
  EXPECT_TRUE(c.marketDevPaid["asia"]);
  EXPECT_EQ(c.cash, cash - 4);
  EXPECT_EQ(c.ledger.marketDevCost, 4);
  EXPECT_EQ(c.ledger.opCashOut, 4);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 投入 亚洲市场 开拓费 4万（进度 1/3）");
  EXPECT_EQ(c.audit.back().detail, "asia");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "asia"}}).outcome.msg,
            "该市场已开拓或本期已投入");
  // "local" is not a market that can be developed, so it is refused as invalid.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "local"}}).outcome.msg, "无效的市场名称");
  c.markets["regional"] = true;
  // A market already opened gets the same refusal as one paid this period.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "regional"}}).outcome.msg,
            "该市场已开拓或本期已投入");
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "intl"}}).outcome.ok);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] 投入 国际市场 开拓费 5万（进度 0/4）");
  EXPECT_EQ(c.marketDevDone.count("intl"), 0u);  // reading an absent key adds nothing
  c.cash = 2;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "invest_market"}, {"strParam", "domestic"}}).outcome.msg,
            "现金不足，开拓国内市场需 3万");
}

}  // namespace
}  // namespace qintara::testing
