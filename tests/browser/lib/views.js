// Student view documents as the server sends them on the event stream, with
// the preset rules, for the page checks to vary.
'use strict';

const SIMPLE_RULES = {
  presetName: 'simple', presetLabel: '简化教学版（年度制 · 中职入门）', periodsPerYear: 1, initCash: 100, initManualLines: 1,
  enableClassic: false, enableCashFlow: false, easyWorkbook: true, strictRoleLock: false, randomSeed: 0, draftTimeoutSec: 60,
  r1Price: 2, r2Price: 4, urgentRawMarkup: 2, p1MaxPrice: 8, p2MaxPrice: 15, p3MaxPrice: 28, p4MaxPrice: 42,
  p2DevPeriods: 2, p2DevCostPer: 4, p3DevPeriods: 3, p3DevCostPer: 6, p4DevPeriods: 4, p4DevCostPer: 8,
  iso9000Periods: 2, iso9000CostPer: 3, iso14000Periods: 2, iso14000CostPer: 3,
  manualCost: 15, semiCost: 30, autoCost: 50, manualLifeYears: 5, semiLifeYears: 6, autoLifeYears: 8,
  manualResidual: 3, semiResidual: 6, autoResidual: 10, manualInstall: 0, semiInstall: 0, autoInstall: 0,
  fixedCost: 2, storageFee: 1, shortLoanLimit: 60, longLoanLimit: 100, shortRatePct: 3, longRatePct: 5,
  emergencyRatePct: 15, discountFeePct: 10, taxRatePct: 20, factoryRentCost: 4, factoryBuyCost: 40,
  scoreWeightEq: 50, scoreWeightAcc: 30, scoreWeightPart: 20,
};

const CLASSIC_RULES = {
  ...SIMPLE_RULES, presetName: 'classic', presetLabel: '经典教材兼容版（季度制 · 厂房/市场/P4/贴现）', periodsPerYear: 4,
  initCash: 120, enableClassic: true, easyWorkbook: false, semiInstall: 1, autoInstall: 2, shortRatePct: 2, longRatePct: 3,
};

const ZERO_LEDGER = {
  revenue: 0, cogs: 0, rdAndIso: 0, marketDevCost: 0, adSpend: 0, fixedAndMaint: 0, factoryRent: 0, storage: 0,
  interest: 0, discountFee: 0, depreciation: 0, disposalGain: 0, nonOpIncome: 0, nonOpExpense: 0, tax: 0,
  netProfit: 0, opCashIn: 0, opCashOut: 0, invCashNet: 0, finCashNet: 0,
};

function company(over = {}) {
  return {
    id: 1, mode: 'solo', name: '星火制造', motto: '稳中求进', registered: true, bankrupt: false, stage: 1,
    paidInCapital: 115, retained: 0, cash: 100, ar: 0, arItems: [], r1Qty: 0, r2Qty: 0, r1TransitQty: 0, r2TransitQty: 0,
    p1Qty: 0, p2Qty: 0, p3Qty: 0, p4Qty: 0, wipP1Qty: 0, wipP2Qty: 0, wipP3Qty: 0, wipP4Qty: 0,
    p1AvgCost: 3, p2AvgCost: 8, p3AvgCost: 11, p4AvgCost: 14,
    lines: [{ id: 1, kind: 'manual', origCost: 15, residualVal: 3, lifeYears: 5, accumDeprec: 0, installLeft: 0 }],
    manualLines: 1, semiLines: 0, autoLines: 0, factoryOwned: false,
    markets: { local: true }, marketDevDone: {}, marketDevPaid: {},
    p2DevDone: 0, p2DevPaid: false, p3DevDone: 0, p3DevPaid: false, p4DevDone: 0, p4DevPaid: false,
    iso9000Done: 0, iso9000Paid: false, iso14000Done: 0, iso14000Paid: false,
    p2Unlocked: false, p3Unlocked: false, p4Unlocked: false, hasIso9000: false, hasIso14000: false,
    totalCap: 4, usedCap: 0, loans: [], shortLoan: 0, longLoan: 0, emergencyLoan: 0, totalLiab: 0, invValue: 0,
    fixedNet: 15, totalAssets: 115, equity: 115, creditPenalty: false, adSpend: 0, adLocked: false, bidSubmitted: false,
    ledger: { ...ZERO_LEDGER }, reportDone: false, taxFines: 0, score: 60,
    ratios: { currentRatio: 9.99, debtRatio: 0, roe: 0, grossMargin: 0, reportAcc: 0 },
    history: [], members: [{ role: 'CEO', name: '张三', ops: 0, online: true }], log: ['一人有限责任公司「星火制造」工商注册成立！'],
    hasMoreLogs: false,
    ...over,
  };
}

function view(over = {}, me = company()) {
  const rules = over.rules || SIMPLE_RULES;
  return {
    appName: '局域网Qintara教学仿真软件', appVersion: 'V2.0', className: '高一(3)班', year: 1, half: 1,
    periodLabel: rules.periodsPerYear === 4 ? '第1年 Q1' : '第1年', groupMode: 'mixed', marketPhase: 'idle', paused: false,
    rules, demandP1: 0, demandP2: 0, demandP3: 0, demandP4: 0, forecast: [], contracts: [], draftOrder: [], draftIdx: 0,
    timerLabel: '', timerEndAt: 0, broadcast: '', broadcastPop: false, broadcastAt: 0,
    me, myRole: me ? 'CEO' : '', board: me ? [{ id: me.id, name: me.name, mode: me.mode, isAi: false, bankrupt: false, stage: me.stage, adSpend: 0, equity: me.equity, score: me.score }] : [],
    version: 7,
    ...over,
  };
}

module.exports = { SIMPLE_RULES, CLASSIC_RULES, company, view };
