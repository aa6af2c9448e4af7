/*
 * Checks diagnosePeriod, which turns a company's period into at most three advice texts in a fixed
 * order. Each case starts from closed(), a stage 5 company with its report done and nothing to
 * flag, and changes only the figures one comment depends on. The expected texts pin both the
 * wording and the numbers filled into it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/diagnosis.h"
#include "loans.h"
#include "rules/presets.h"

namespace qintara {
namespace {

// These are shared expected texts with fixed numbers. Cases with other numbers spell their text
// out inline.
const std::string kStorage5 = "本期期末仓储费达 5 万，存货积压偏高，建议下期以销定产、控制原料与成品备货。";
const std::string kEmergency7 = "本期触发了高息紧急贷款 7 万（利率 15%/期），下期筹资阶段请提前预留刚性现金流。";
const std::string kIdle1of8 = "本期产能利用率仅 12%（1/8），产线维护费与折旧摊薄不足，请提前备足原料。";
const std::string kDumping =
    "本期存在低于 FIFO 单位成本的倾销报价，下期广告顺位权重将降权 10%，报价前请先核对成本。";
const std::string kBankrupt = "企业已触发资不抵债破产保护，请重点复盘负债杠杆与库存积压导致的现金流断裂。";

ProdLine finishedLine(const char* kind) {
  ProdLine l;
  l.kind = kind;
  return l;
}

// A company whose period is closed, with nothing worth a comment.
Company closed() {
  Company c;
  c.registered = true;
  c.stage = 5;
  c.reportDone = true;
  return c;
}

TEST(Diagnosis, DiagnosePeriod) {
  struct Case {
    const char* name;
    Company c;
    int32_t year;
    std::vector<std::string> want;
  };
  // In stage 4 no advice appears until reportDone is set, even with storage costs to flag.
  Company open = closed();
  open.stage = 4;
  open.reportDone = false;
  open.ledger.storage = 9;

  Company reported = open;
  reported.reportDone = true;

  // Bankruptcy replaces every other comment with the single bankruptcy text, even in stage 1.
  Company bankrupt = closed();
  bankrupt.bankrupt = true;
  bankrupt.stage = 1;
  bankrupt.reportDone = false;
  bankrupt.ledger.storage = 9;

  Company busy = closed();  // storage, emergency loan, idle lines and dumping: only three shown
  busy.ledger.storage = 5;
  // Only the two emergency loans make up the 7 in the text; the short loan is not counted.
  busy.loans = {loan("emergency", 4), loan("emergency", 3), loan("short", 50)};
  busy.ledger.interest = 100;
  busy.ledger.revenue = 20;
  busy.ledger.cogs = 10;
  busy.lines = {finishedLine("auto")};
  // One of the auto line's 8 units is 12.5%, shown in the text as 12%.
  busy.usedCap = 1;
  busy.adPenalty = true;

  Company financing = closed();  // interest 3 + fee 1 against gross profit 10: 40%
  financing.ledger.interest = 3;
  financing.ledger.discountFee = 1;
  financing.ledger.revenue = 30;
  financing.ledger.cogs = 20;
  financing.ledger.netProfit = 2;
  financing.adPenalty = true;

  Company lowFinancing = financing;  // 39%: no comment, so a summary
  lowFinancing.ledger.discountFee = 0;
  lowFinancing.ledger.interest = 39;
  lowFinancing.ledger.revenue = 120;
  lowFinancing.ledger.cogs = 20;
  lowFinancing.adPenalty = false;

  Company halfUsed = closed();  // exactly half the capacity used is not idle
  halfUsed.lines = {finishedLine("auto"), ProdLine{0, "semi", 0, 0, 0, 0, 2}};
  halfUsed.usedCap = 4;

  Company loss = closed();
  loss.ledger.revenue = 5;
  loss.ledger.netProfit = -3;

  // The busy company qualifies for four comments but only the first three appear. In year 1 idle
  // capacity is not judged, so dumping moves up to third place.
  const Case cases[] = {
      {"report not done in stage 4", open, 2, {}},
      {"report done in stage 4", reported, 2,
       {"本期期末仓储费达 9 万，存货积压偏高，建议下期以销定产、控制原料与成品备货。"}},
      {"bankrupt", bankrupt, 2, {kBankrupt}},
      {"three of four, in order", busy, 2, {kStorage5, kEmergency7, kIdle1of8}},
      {"idle capacity not in year 1", busy, 1, {kStorage5, kEmergency7, kDumping}},
      {"financing costs at 40%", financing, 2,
       {"本期财务费用（4 万）占毛利达 40%，资金杠杆偏高，建议适度归还贷款降低利息负担。", kDumping}},
      {"financing costs at 39%", lowFinancing, 2,
       {"本期实现盈利（净利润 +2 万），成本与费用控制稳健，继续保持产销平衡！"}},
      {"half the capacity used", halfUsed, 3,
       {"本期尚未产生销售收入，若处于筹备投产期属正常现象，请确保下期有成品入库参与抢单。"}},
      {"loss with sales", loss, 2, {"本期净利润 -3 万，建议对照利润表检查广告费、研发投入与毛利之间的平衡。"}},
  };
  for (const auto& k : cases) {
    // Every case uses simpleRules with the 15% emergency rate that the emergency text quotes. Only
    // the year varies.
    Game game;
    game.rules = simpleRules();
    game.year = k.year;
    game.rules.emergencyRatePct = 15;
    EXPECT_EQ(diagnosePeriod(k.c, game), k.want) << k.name;
  }
}

TEST(Diagnosis, EmergencyLoanSuppressesTheFinancingCostComment) {
  Game game;
  game.rules = simpleRules();
  game.year = 1;
  game.rules.emergencyRatePct = 15;
  // An emergency loan drops the financing-cost comment, even with interest of 500 against a gross
  // profit of 10.
  Company c = closed();
  c.loans = {loan("emergency", 7)};
  c.ledger.interest = 500;
  c.ledger.revenue = 20;
  c.ledger.cogs = 10;
  EXPECT_EQ(diagnosePeriod(c, game), std::vector<std::string>{kEmergency7});
}

}  // namespace
}  // namespace qintara
