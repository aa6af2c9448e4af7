/*
 * Builds the rule presets: simpleRules sets every field itself, classicRules starts from a copy of
 * it and overrides only the period, cash, feature, installation and rate fields, and
 * rulesForPreset picks one by name.
 */
#include "rules/presets.h"

namespace qintara {

Rules simpleRules() {
  Rules r;
  r.presetName = "simple";
  r.presetLabel = "简化教学版（年度制 · 中职入门）";
  r.periodsPerYear = 1;
  r.initCash = 100;
  r.initManualLines = 1;
  r.enableClassic = false;
  r.enableCashFlow = false;
  r.easyWorkbook = true;
  r.strictRoleLock = false;
  // A zero seed makes the market draws use the clock's nanoseconds, so markets differ between
  // games.
  r.randomSeed = 0;
  r.draftTimeoutSec = 60;
  r.rawPrice = {{{2, 4}}};  // R1, R2
  r.urgentRawMarkup = 2;
  r.maxPrice = {{{8, 15, 28, 42}}};  // P1 to P4
  // Periods and 万 per period: P2, P3, P4, ISO9000, ISO14000.
  r.researchTerms = {{{{2, 4}, {3, 6}, {4, 8}, {2, 3}, {2, 3}}}};
  // Cost, life in years, residual value, installation periods: manual, semi, auto.
  r.lineTerms = {{{{15, 5, 3, 0}, {30, 6, 6, 0}, {50, 8, 10, 0}}}};
  r.fixedCost = 2;
  r.storageFee = 1;
  r.shortLoanLimit = 60;
  r.longLoanLimit = 100;
  r.shortRatePct = 3;
  r.longRatePct = 5;
  r.emergencyRatePct = 15;
  r.discountFeePct = 10;
  r.taxRatePct = 20;
  r.factoryRentCost = 4;
  r.factoryBuyCost = 40;
  r.scoreWeightEq = 50;
  r.scoreWeightAcc = 30;
  r.scoreWeightPart = 20;
  return r;
}

Rules classicRules() {
  Rules r = simpleRules();
  r.presetName = "classic";
  r.presetLabel = "经典教材兼容版（季度制 · 厂房/市场/P4/贴现）";
  r.periodsPerYear = 4;
  r.initCash = 120;
  r.enableClassic = true;
  r.easyWorkbook = false;
  // Only the installation periods change; cost, life and residual value stay those of the simple
  // preset.
  r.lineTerms[LineKind::kManual].install = 0;
  r.lineTerms[LineKind::kSemi].install = 1;
  r.lineTerms[LineKind::kAuto].install = 2;
  r.shortRatePct = 2;
  r.longRatePct = 3;
  return r;
}

Rules rulesForPreset(std::string_view presetName) {
  // Any name other than "classic", including an empty or unknown one, yields the simple preset.
  return presetName == "classic" ? classicRules() : simpleRules();
}

// The built-in events in a fixed order, each keyed by its first member, such as "r1_up".
std::vector<CustomEvent> builtinEvents() {
  return {
      {"r1_up", "普通原料R1涨价", "r1_price", 1, "供应链偏紧：普通原料(R1)采购价上涨"},
      {"r2_up", "精加工原料R2涨价", "r2_price", 2, "上游涨价：精加工原料(R2)采购价上涨"},
      {"demand_up", "中高端需求利好", "demand_pct", 35, "消费升级利好：P2/P3/P4 中高端产品市场需求上升"},
      {"env_fine", "老旧手动线环保罚款", "manual_fine", 3, "环保督察行动：未升级的手动生产线需缴纳排污罚款"},
      {"gov_subsidy", "技改专项补贴", "cash_delta", 5, "工信部门发放中小企业数字化技改补贴"},
  };
}

}  // namespace qintara
