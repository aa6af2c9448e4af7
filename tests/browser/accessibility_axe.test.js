// Every page checked with axe-core in headless Chromium:
// - the student page in every stage and market phase, the registration hall
//   with each of its forms, its pop-ups, a team member's view and the dark
//   scheme, drawn from views a stand-in server pushes;
// - the teacher console with each of its dialogs, the classroom screen with
//   the draft, the live feed and the equity race, and the class debrief,
//   against the real server with a class played through a period.
// A violation of impact "serious" or "critical" fails the page; the
// "moderate" and "minor" ones are printed at the end, for the record.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { launchBrowser, openPage } = require('./lib/browser');
const { startViewServer } = require('./lib/view_server');
const { captureViews, company, view } = require('./lib/views');
const { AxeRecord } = require('./lib/axe');
const { Classroom } = require('./lib/classroom');
const { startServer, prepareClass, company: storedCompany } = require('./teacher_support');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const record = new AxeRecord();
let browser;
let stand;

test.before(async () => {
  await captureViews();
  browser = await launchBrowser();
  stand = await startViewServer();
  stand.state.replies['/api/seats'] = { ok: true, msg: '', companies: [{ id: 1, name: '星火制造', seats: ['CEO'] }, { id: 2, name: '远航小组', seats: ['CFO', 'CMO'] }] };
});
test.after(async () => {
  if (browser) await browser.close();
  if (stand) await stand.close();
  for (const line of record.summary()) console.log(line);
});

async function expectClean(page, what) {
  assert.deepStrictEqual(await record.audit(page, what), [], what);
}

const now = () => Math.floor(Date.now() / 1000);
const CONTRACTS = [
  { id: 1, product: 'P1', market: '', qty: 2, price: 6, arPeriods: 0, needIso: '', takenBy: 0, takenStr: '' },
  { id: 2, product: 'P2', market: 'local', qty: 1, price: 12, arPeriods: 1, needIso: 'ISO9000', takenBy: 3, takenStr: '对手公司' },
];
const HISTORY = [
  { label: '第1年', year: 1, half: 1, cash: 90, totalAssets: 110, totalLiab: 10, equity: 100, revenue: 30, netProfit: -15 },
  { label: '第2年', year: 2, half: 1, cash: 120, totalAssets: 150, totalLiab: 20, equity: 130, revenue: 60, netProfit: 30 },
];
const LOAN = { id: 1, kind: 'short', principal: 20, ratePct: 5, startYear: 1, startHalf: 1, dueYear: 0, dueHalf: 0, periodsRem: 1 };

// Each stage and market phase of the student page, as the views bring them.
// Drawn once the real server's views are captured.
const STUDENT_STATES = [
  ['stage 0, before the first period', () => view({ year: 0, half: 0, periodLabel: '' }, company({ stage: 0 }))],
  ['stage 1 with a loan', () => view({}, company({ stage: 1, loans: [LOAN], shortLoan: 20, totalLiab: 20 }))],
  ['stage 2 under the classic rules', () => view({}, company({ stage: 2, lines: [
    { id: 1, kind: 'manual', origCost: 15, residualVal: 3, lifeYears: 5, accumDeprec: 3, installLeft: 0 },
    { id: 2, kind: 'auto', origCost: 50, residualVal: 10, lifeYears: 8, accumDeprec: 0, installLeft: 2 }] }, 'classic'), 'classic')],
  ['stage 3, market idle', () => view({ forecast: [{ product: 'P1', demand: 12, avgPrice: 6, trend: 'up' }] }, company({ stage: 3 }))],
  ['stage 3, advertising locked', () => view({}, company({ stage: 3, adLocked: true, adSpend: 5 }))],
  ['stage 3, the own draft turn', () => view({ marketPhase: 'draft', draftOrder: [1, 3], draftIdx: 0, contracts: CONTRACTS,
    timerLabel: '挑单倒计时', timerEndAt: now() + 100, draftHeldRem: 0 }, company({ stage: 3, adLocked: true, draftTurnSec: 120 }))],
  ['stage 3, another company picks', () => view({ marketPhase: 'draft', draftOrder: [3, 1], draftIdx: 0, contracts: CONTRACTS,
    timerLabel: '挑单倒计时', timerEndAt: now() + 40 }, company({ stage: 3, adLocked: true, draftTurnSec: 60 }))],
  ['stage 3, the own turn held', () => view({ marketPhase: 'draft', draftOrder: [1], draftIdx: 0, contracts: CONTRACTS,
    timerLabel: '挑单倒计时', timerEndAt: 0, draftHeldRem: 45 }, company({ stage: 3, adLocked: true, draftTurnSec: 60 }))],
  ['stage 3, free bidding', () => view({ marketPhase: 'bidding', demandP1: 6, demandP2: 2 }, company({ stage: 3, adLocked: true, p1Qty: 3, bidSubmitted: true }))],
  ['stage 4 at a year end', () => view({ marketPhase: 'closed' }, company({ stage: 4, history: HISTORY }))],
  ['stage 5 with diagnoses', () => view({ marketPhase: 'closed' }, company({ stage: 5, reportDone: true, history: HISTORY,
    diagnoses: ['本期库存积压较多，注意以销定产。'] }))],
  ['a bankrupt company', () => view({}, company({ stage: 5, bankrupt: true }))],
  ['a team member without the stage', () => view({ broadcast: '请各组提交广告', broadcastAt: 5 }, company({ mode: 'trio', stage: 1, inviteCode: '4821',
    members: [{ role: 'CEO', name: '张三', ops: 2, online: true }, { role: 'CMO', name: '王五', ops: 0, online: false }] }))],
];

for (const [what, draw] of STUDENT_STATES) {
  test(`student page: ${what}`, async () => {
    stand.state.doc = draw();
    const page = await openPage(browser);
    await page.context().addInitScript(() => localStorage.setItem('erp_token', 'tok'));
    await page.goto(stand.base + '/');
    await page.waitForSelector('#coPanel h3', { state: 'visible' });
    await expectClean(page, `student ${what}`);
    await page.context().close();
  });
}

test('student page: the registration hall, each form, the handbook and the statements, dark and light', async () => {
  stand.state.doc = view({}, null);
  const page = await openPage(browser);
  await page.goto(stand.base + '/');
  await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接');
  for (const tab of ['一人有限责任公司', '发起小组公司(1~3人)', '凭邀请码加入小组', '换电脑重登']) {
    await page.locator('button', { hasText: tab }).click();
    if (tab === '换电脑重登') await page.waitForFunction(() => document.querySelectorAll('#relogin_company option').length === 3);
    await expectClean(page, `student registration: ${tab}`);
  }
  await page.locator('button', { hasText: '切换明暗' }).click();
  await expectClean(page, 'student registration, dark');
  await page.locator('button', { hasText: '切换明暗' }).click();
  await page.locator('button', { hasText: '规则手册' }).click();
  await page.waitForSelector('#modal', { state: 'visible' });
  await expectClean(page, 'student rules handbook');
  await page.keyboard.press('Escape');

  stand.push(view({ version: 9 }, company({ stage: 5, reportDone: true, history: HISTORY })));
  await page.context().addInitScript(() => localStorage.setItem('erp_token', 'tok'));
  await page.reload();
  await page.waitForSelector('#coView', { state: 'visible' });
  await page.locator('button', { hasText: '财务三表与指标' }).click();
  await page.locator('summary', { hasText: '查看走势数据表' }).click();
  await expectClean(page, 'student statements');
  await page.keyboard.press('Escape');
  await page.locator('button', { hasText: '切换明暗' }).click();
  await expectClean(page, 'student company view, dark');
  await page.context().close();
});

test('the console, the screen and the debrief of a class played through a period', async (t) => {
  if (!binary) return t.skip('no qintara binary given');
  const dataDir = await prepareClass(binary, (game) => {
    game.companies = [1, 2, 3, 4].map((i) => storedCompany(i, ['星火制造', '远航贸易', '<b>x</b>', '晨光科技'][i - 1], 100));
    game.nextId = 5;
    game.rules.draftTimeoutSec = 300;
  });
  const server = await startServer(binary, dataDir);
  const classroom = new Classroom(server.base);
  try {
    await classroom.command({ cmd: 'next_period', force: true });
    await classroom.command({ cmd: 'set_draft_time', compId: 1, factor: 2, n: 30 });
    await classroom.command({ cmd: 'start_market', force: true });
    await classroom.command({ cmd: 'hold_draft_clock', compId: 2 });

    const desk = await openPage(browser);
    await desk.goto(server.base + '/teacher');
    await desk.waitForFunction(() => document.querySelectorAll('#rows tr').length === 4 && !!document.querySelector('#draft .picker'));
    await expectClean(desk, 'console during the draft');
    const dialogs = [['详情', '#dlgDetail', () => document.querySelectorAll('#detailBody .trend svg').length === 4],
      ['挑单时间', '#dlgDraftTime', null], ['规则与预设', '#dlgRules', null], ['+ 自定义事件', '#dlgEvent', null], ['名单导入', '#dlgRoster', null]];
    for (const [label, id, ready] of dialogs) {
      await desk.locator('button', { hasText: label }).first().click();
      await desk.waitForSelector(id, { state: 'visible' });
      if (ready) await desk.waitForFunction(ready);
      await expectClean(desk, `console dialog ${label}`);
      await desk.keyboard.press('Escape');
      await desk.waitForSelector(id, { state: 'hidden' });
    }

    const screen = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await screen.goto(server.base + '/screen');
    await screen.waitForFunction(() => document.getElementById('draftCard').style.display !== 'none');
    await expectClean(screen, 'screen during the draft');

    await classroom.command({ cmd: 'force_bidding' });
    await classroom.command({ cmd: 'settle_market' });
    for (let id = 1; id <= 4; id++) await classroom.act('tok' + id, 'submit_report', await classroom.rightReport(id));
    await screen.waitForFunction(() => !!document.querySelector('#race svg'));
    await expectClean(screen, 'screen showing the equity race');
    await classroom.command({ cmd: 'set_screen_view', text: 'board' });
    await screen.waitForFunction(() => document.getElementById('feedCard').style.display !== 'none');
    await expectClean(screen, 'screen showing the live feed');
    await desk.waitForFunction(() => document.getElementById('flow').textContent === '▶ 开启下一期');
    await expectClean(desk, 'console after the settlement');

    const debrief = await openPage(browser);
    await debrief.goto(server.base + '/teacher/debrief');
    await debrief.waitForFunction(() => document.body.getAttribute('data-ready') === '1');
    await expectClean(debrief, 'debrief');
  } finally {
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});
