// The student page drawing the views its event stream pushes: every text from
// the server shown as text, the draft turn, the countdown, the stage panels,
// the role hint, broadcasts, the fields each action sends, registration, the
// session (demo link, reset, logout), reconnection and the full history.
// The views are those the real server sends (lib/views.js), varied per case
// and pushed by a stand-in server (lib/view_server.js), so that each stage
// and market phase can be drawn directly.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, maybeShot } = require('./lib/browser');
const { startViewServer } = require('./lib/view_server');
const { captureViews, company, view } = require('./lib/views');

const HOSTILE = '<img src=x onerror="window.__xss=1">';
let browser;
let viewServer;

test.before(async () => {
  await captureViews();
  browser = await launchBrowser();
  viewServer = await startViewServer();
  viewServer.state.replies['/api/act'] = { ok: true, msg: '操作成功' };
});
test.after(async () => {
  if (browser) await browser.close();
  if (viewServer) await viewServer.close();
});

// Opens the page with a login token in local storage (none when token is '').
async function open(doc, { token = 'tok', path = '/' } = {}) {
  viewServer.state.doc = doc;
  const page = await openPage(browser);
  if (token) await page.context().addInitScript((t) => { if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); localStorage.setItem('erp_token', t); } }, token);
  await page.goto(viewServer.base + path);
  return page;
}
const text = (page, sel) => page.locator(sel).first().innerText();
const visible = (page, sel) => page.locator(sel).first().isVisible();
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000 });
async function pushAndWait(page, doc, fn, arg) { viewServer.push(doc); await until(page, fn, arg); }
async function dialogsReach(page, count) {
  for (let i = 0; i < 300 && page.dialogs.length < count; i++) await page.waitForTimeout(50);
}

// Clicks a button by its label and returns the body of the action it sent.
async function actBody(page, label) {
  const before = viewServer.state.requests.length;
  await page.locator('button', { hasText: label }).first().click();
  for (let i = 0; i < 200 && viewServer.state.requests.length === before; i++) await page.waitForTimeout(50);
  const req = viewServer.lastRequest('/api/act');
  assert.ok(req && viewServer.state.requests.length > before, `no request after ${label}`);
  return req.body;
}

test('texts from the server and from other users are shown as text', async () => {
  const me = company({
    mode: 'trio', name: HOSTILE, motto: HOSTILE, stage: 3, inviteCode: HOSTILE, log: [HOSTILE], diagnoses: [HOSTILE],
    members: [{ role: 'CEO', name: HOSTILE, ops: 1, online: true }, { role: 'CFO', name: '李四', ops: 0, online: false }],
    lines: [{ id: 1, kind: HOSTILE, origCost: 15, residualVal: 3, lifeYears: 5, accumDeprec: 0, installLeft: 0 }],
    history: [{ label: HOSTILE, year: 1, half: 1, cash: 90, totalAssets: 110, totalLiab: 0, equity: 110, revenue: 0, netProfit: -5 }],
  });
  const doc = view({
    className: HOSTILE, periodLabel: HOSTILE, broadcast: HOSTILE, marketPhase: 'draft', draftOrder: [1, 2], draftIdx: 0,
    forecast: [{ product: HOSTILE, demand: 5, avgPrice: 6, trend: HOSTILE }],
    contracts: [{ id: 1, product: 'P1', market: HOSTILE, qty: 2, price: 6, arPeriods: 0, needIso: HOSTILE, takenBy: 2, takenStr: HOSTILE },
      { id: 2, product: HOSTILE, market: '', qty: 1, price: 7, arPeriods: 1, needIso: '', takenBy: 0, takenStr: '' }],
    board: [{ id: 2, name: HOSTILE, mode: 'trio', isAi: true, bankrupt: true, stage: 3, adSpend: 0, equity: 120, score: 70 },
      { id: 1, name: HOSTILE, mode: 'trio', isAi: false, bankrupt: false, stage: 3, adSpend: 0, equity: 110, score: 60 }],
    myRole: HOSTILE,
  }, me);
  const page = await open(doc);
  await page.waitForSelector('#coView', { state: 'visible' });
  await page.locator('button', { hasText: '财务三表与指标' }).click();
  await maybeShot(page, 'student-hostile');
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('img').length), 0);
  assert.strictEqual(await page.evaluate(() => window.__xss), undefined);
  assert.strictEqual(await text(page, '.coname'), HOSTILE);
  assert.strictEqual(await text(page, '#classBadge'), HOSTILE);
  assert.strictEqual(await text(page, '#broadcast'), `教师广播：${HOSTILE}`);
  assert.match(await text(page, '.seats'), /^董事会成员：CEO: <img src=x onerror="window.__xss=1">\(在线\) {2}\| {2}CFO: 李四\(离线\)$/);
  assert.ok((await text(page, '#coPanel')).includes(`已被 ${HOSTILE} 抢走`));
  assert.strictEqual(await text(page, '#coLog li'), HOSTILE);
  assert.ok((await text(page, '#coBoard')).includes(HOSTILE));
  assert.ok((await text(page, '#modalBody')).includes(HOSTILE));
  assert.deepStrictEqual(page.pageErrors, []);
  await page.context().close();
});

test('the pick button is enabled only on the company\'s own draft turn', async () => {
  const contracts = [{ id: 1, product: 'P1', market: 'local', qty: 2, price: 6, arPeriods: 2, needIso: 'ISO9000', takenBy: 2, takenStr: '红旗' },
    { id: 2, product: 'P2', market: '', qty: 3, price: 10, arPeriods: 0, needIso: '', takenBy: 0, takenStr: '' }];
  const mine = view({ marketPhase: 'draft', draftOrder: [1, 2], draftIdx: 0, contracts }, company({ stage: 3, adLocked: true, adSpend: 5 }, 'classic'), 'classic');
  const page = await open(mine);
  await page.waitForSelector('.turn');
  assert.strictEqual(await text(page, '.turn'), '>>> 现在正轮到贵公司挑选定向合同！请立即点击抢单 <<<');
  const rows = await page.locator('#coPanel table tr').allInnerTexts();
  assert.deepStrictEqual(rows.slice(1).map((r) => r.split('\t').map((c) => c.trim())), [
    ['#1', '本地', 'P1', '2', '6万', '12万', '2期账期', 'ISO9000', '已被 红旗 抢走'],
    ['#2', '通用', 'P2', '3', '10万', '30万', '现款', '无', '抢下合同']]);
  assert.strictEqual(await page.locator('button', { hasText: '抢下合同' }).isEnabled(), true);
  await maybeShot(page, 'student-draft');
  assert.deepStrictEqual(await actBody(page, '抢下合同'), { token: 'tok', action: 'pick_contract', n: 2 });
  assert.deepStrictEqual(await actBody(page, '放弃本轮挑单'), { token: 'tok', action: 'skip_draft' });

  await pushAndWait(page, { ...mine, draftIdx: 1, version: 8 }, () => document.querySelector('.turn').textContent.indexOf('当前挑单顺位') === 0);
  assert.strictEqual(await text(page, '.turn'), '当前挑单顺位：第 2 / 2 位，请等待其他企业操作...');
  assert.strictEqual(await page.locator('button', { hasText: '抢下合同' }).isEnabled(), false);
  await page.context().close();
});

test('the countdown follows timerEndAt and hides at zero', async () => {
  const doc = view({ timerLabel: '挑单倒计时' });
  const page = await open(doc);
  await page.waitForSelector('#coView', { state: 'visible' });
  // The end is set once the page is up, so a slow start does not eat the seconds.
  await pushAndWait(page, { ...doc, timerEndAt: Math.floor(Date.now() / 1000) + 65 },
    () => /\d:\d\d$/.test(document.getElementById('countdown').textContent));
  assert.match(await text(page, '#countdown'), /^挑单倒计时 1:0[345]$/);
  await pushAndWait(page, { ...doc, timerEndAt: 0 }, () => document.getElementById('countdown').style.display === 'none');
  await pushAndWait(page, { ...doc, timerLabel: '', timerEndAt: Math.floor(Date.now() / 1000) + 9 }, () => document.getElementById('countdown').style.display === '');
  assert.match(await text(page, '#countdown'), /^倒计时 0:0[89]$/);
  await pushAndWait(page, { ...doc, timerEndAt: Math.floor(Date.now() / 1000) - 5 }, () => document.getElementById('countdown').style.display === 'none');
  await page.context().close();
});

test('stage 4 asks for the balance sheet only at a year end and withholds the statements until the report passes', async () => {
  // Classes of four quarters, of one period and of two half years a year.
  const cases = [
    { kind: 'classic', half: 2, balance: false },
    { kind: 'classic', half: 4, balance: true },
    { kind: 'simple', half: 1, balance: true },
    { kind: 'halfYears', half: 1, balance: false },
    { kind: 'halfYears', half: 2, balance: true },
  ];
  const ledger = { revenue: 30, cogs: 12, netProfit: 0, tax: 2 };
  const page = await open(view({}, company({ stage: 4 })));
  let version = 10;
  for (const c of cases) {
    const label = `case ${version}`;
    const doc = view({ half: c.half, periodLabel: label, version: version++ }, company({ stage: 4, ledger: { ...company().ledger, ...ledger } }, c.kind), c.kind);
    await pushAndWait(page, doc, (l) => { const h = document.querySelector('.cohead'); return !!h && h.textContent.indexOf(l) >= 0; }, label);
    assert.strictEqual(await page.locator('#f_repAssets').count(), c.balance ? 1 : 0, `${c.kind} half ${c.half}`);
    const workbook = await page.locator('#coPanel .bar-blue').count();
    assert.strictEqual(workbook, doc.rules.easyWorkbook ? 1 : 0);
    if (workbook) assert.match(await text(page, '#coPanel .bar-blue'), /营业收入 30 · 营业成本 12 .*净利润 0/);
  }
  await page.locator('button', { hasText: '财务三表与指标' }).click();
  assert.strictEqual(await text(page, '#modalBody'), '当前正处于【第 4 阶段：财务编报核验】，为保证实训考核公平，请先自行核对经营流水并提交本期财务报表，核验入账后即可查看本期完整财务三表与指标分析。');
  assert.strictEqual(await visible(page, '#modalPrint'), false);
  await page.mouse.click(5, 5);
  assert.strictEqual(await visible(page, '#modal'), false);

  const history = [{ label: '第1年', year: 1, half: 1, cash: 80, totalAssets: 120, totalLiab: 10, equity: 110, revenue: 30, netProfit: 5 },
    { label: '第2年', year: 2, half: 1, cash: 150, totalAssets: 170, totalLiab: 10, equity: 160, revenue: 60, netProfit: 50 }];
  await pushAndWait(page, view({ version: 99 }, company({ stage: 5, reportDone: true, history, diagnoses: ['库存积压偏高'] })), () => !document.getElementById('f_repRev'));
  await page.locator('button', { hasText: '财务三表与指标' }).click();
  assert.strictEqual(await page.locator('#modalBody polyline').count(), 2);
  assert.strictEqual(await visible(page, '#modalPrint'), true);
  assert.ok((await text(page, '#modalBody')).includes('库存积压偏高'));
  await maybeShot(page, 'student-statements');
  await page.context().close();
});

test('stage 5 tells a company that waits for the next period that it starts then', async () => {
  const lastYear = [{ label: '第1年', year: 1, half: 1, cash: 80, totalAssets: 120, totalLiab: 10, equity: 110, revenue: 30, netProfit: 5 }];
  // The server marks a company that took no part in the open period "waiting".
  const cases = [
    { name: 'founded after the market opened', me: { waiting: true }, says: '等待下一期开始（founded after the market opened）本公司未参加本期经营，将从下一期开始参与经营，请等待老师开启下一期。' },
    { name: 'bankrupt since last year', me: { waiting: true, bankrupt: true, history: lastYear },
      says: '等待下一期开始（bankrupt since last year）本公司未参加本期经营，获得老师纾困注资后将从下一期开始参与经营。' },
    { name: 'settled this period', me: { history: lastYear }, says: '本期经营已完结（settled this period）等待老师开启下一期经营。' },
  ];
  const page = await open(view({}, company({ stage: 1 })));
  let version = 10;
  for (const c of cases) {
    const doc = view({ year: 2, half: 1, periodLabel: c.name, version: version++ }, company({ stage: 5, reportDone: true, ...c.me }));
    await pushAndWait(page, doc, (l) => document.getElementById('coPanel').textContent.indexOf(l) >= 0, c.name);
    assert.strictEqual((await text(page, '#coPanel')).replace(/\n/g, ''), c.says, c.name);
  }
  await page.context().close();
});

test('a team member whose role does not own the stage sees the role hint', async () => {
  const member = (myRole, strict) => view({ myRole, rules: { ...view().rules, strictRoleLock: strict } }, company({ mode: 'trio', stage: 1, inviteCode: '4821' }));
  const page = await open(member('CMO', true));
  await page.waitForSelector('#coBanners .bar-yellow');
  assert.strictEqual(await text(page, '#coBanners .bar-yellow'), '当前阶段主责与操作权归属【财务总监 CFO】，请先查看市场预测与财务数据，与队友商议下阶段决策。');
  assert.ok((await text(page, '.cohead')).includes('董事兼营销总监 (CMO)'));
  assert.ok((await text(page, '.cohead')).includes('邀请码：4821（队友随时可加入）'));
  await pushAndWait(page, { ...member('CMO', false), version: 2 }, () => document.querySelector('#coBanners .bar-yellow').textContent.indexOf('当前阶段主责为') === 0);
  assert.strictEqual(await text(page, '#coBanners .bar-yellow'), '当前阶段主责为【财务总监 CFO】，如队友暂忙你也可直接协助代操作（审计轨迹与操作分将记入实际操作人）。');
  await pushAndWait(page, { ...member('CFO', true), version: 3 }, () => !document.querySelector('#coBanners .bar-yellow'));
  await page.context().close();
});

test('a pop-up broadcast alerts once per broadcastAt; a banner-only broadcast never alerts', async () => {
  const doc = view({ broadcast: '请停止操作', broadcastPop: true, broadcastAt: 1700000000123456789 });
  const page = await open(doc);
  await dialogsReach(page, 1);
  assert.deepStrictEqual(page.dialogs, ['【教师重要通知】\n请停止操作']);
  await pushAndWait(page, { ...doc, version: 8, me: company({ cash: 99 }) }, () => document.body.innerText.indexOf('99万') >= 0);
  await page.waitForTimeout(300);
  assert.strictEqual(page.dialogs.length, 1);
  viewServer.push({ ...doc, broadcast: '第二条', broadcastAt: 1700000000999999999, version: 9 });
  await dialogsReach(page, 2);
  assert.deepStrictEqual(page.dialogs, ['【教师重要通知】\n请停止操作', '【教师重要通知】\n第二条']);
  await pushAndWait(page, { ...doc, broadcast: '只看横幅', broadcastPop: false, broadcastAt: 1800000000000000000, version: 10 },
    () => document.getElementById('broadcast').textContent === '教师广播：只看横幅');
  await page.waitForTimeout(300);
  assert.strictEqual(page.dialogs.length, 2);
  await pushAndWait(page, { ...doc, broadcast: '', broadcastPop: false, version: 11 }, () => document.getElementById('broadcast').style.display === 'none');
  await page.context().close();
});

test('actions send their fields as numbers, an empty input as 0, and show the reply', async () => {
  const loans = [{ id: 3, kind: 'long', principal: 40, ratePct: 5, startYear: 1, startHalf: 1, dueYear: 0, dueHalf: 0, periodsRem: 2 }];
  const page = await open(view({}, company({ stage: 1, loans, longLoan: 40, totalLiab: 40, creditPenalty: true })));
  await page.waitForSelector('#f_amt');
  assert.match(await text(page, '#coPanel .row'), /^短期贷款额度 30万（利率 6%\/期，已借 0万） · 长期贷款额度 50万（利率 8%\/期，已借 40万）/);
  await page.fill('#f_amt', '25');
  assert.deepStrictEqual(await actBody(page, '借入短期贷款(1年期)'), { token: 'tok', action: 'borrow_short', n: 25 });
  await page.selectOption('#f_term', '4');
  assert.deepStrictEqual(await actBody(page, '借入长期贷款'), { token: 'tok', action: 'borrow_long', n: 25, term: 4 });
  viewServer.state.replies['/api/act'] = { ok: false, msg: '货币资金不足，无法归还' };
  assert.deepStrictEqual(await actBody(page, '全额归还'), { token: 'tok', action: 'repay_loan', loanId: 3, n: 40 });
  await until(page, () => document.getElementById('notice').textContent === '货币资金不足，无法归还');
  assert.strictEqual(await page.getAttribute('#notice', 'class'), 'notice err');
  delete viewServer.state.replies['/api/act'];
  await actBody(page, '应收账款贴现');
  await until(page, () => document.getElementById('notice').textContent === '网络请求失败，请检查局域网连接');
  viewServer.state.replies['/api/act'] = { ok: true, msg: '操作成功' };

  await pushAndWait(page, view({ version: 20 }, company({ stage: 2 })), () => !!document.getElementById('f_r1'));
  await page.fill('#f_r1', '7');
  assert.strictEqual(await text(page, '#pvBuy'), '采购预览：7份 R1 需 14万；4份 R2 需 16万（当前现金 100万）');
  assert.deepStrictEqual(await actBody(page, '采购 R1'), { token: 'tok', action: 'buy_raw', strParam: 'R1', n: 7 });
  // A new view (another member bought something) keeps what the student typed.
  await page.focus('#f_prod');
  await pushAndWait(page, view({ version: 21 }, company({ stage: 2, cash: 86, usedCap: 1 })), () => document.getElementById('pvBuy').textContent.indexOf('86万') > 0);
  assert.strictEqual(await page.inputValue('#f_r1'), '7');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'f_prod');
  assert.strictEqual(await text(page, '#pvProd'), '排产预览：投产 2件将占用 2 产能（剩余 1），加工费 P1=2万 / P2=4万 / P3=6万');
  await page.fill('#f_prod', '');
  assert.deepStrictEqual(await actBody(page, '投产 P1'), { token: 'tok', action: 'produce', strParam: 'P1', n: 0 });
  assert.deepStrictEqual(await actBody(page, '建全自动(50万/产8)'), { token: 'tok', action: 'build_line', strParam: 'auto' });
  assert.deepStrictEqual(await actBody(page, '研发 P2'), { token: 'tok', action: 'invest_rd', strParam: 'P2' });

  await pushAndWait(page, view({ version: 22, marketPhase: 'bidding', demandP1: 6, demandP2: 0, demandP3: 3 }, company({ stage: 3, p1Qty: 2 })), () => !!document.getElementById('f_qP1'));
  assert.ok((await text(page, '#coPanel')).includes('尾货市场需求：P1 6件 · P2 0件 · P3 3件'));
  assert.deepStrictEqual(await actBody(page, '提交自由竞价'), { token: 'tok', action: 'submit_bids',
    qtyP1: 0, priceP1: 7, qtyP2: 0, priceP2: 14, qtyP3: 0, priceP3: 26, qtyP4: 0, priceP4: 0 });

  await pushAndWait(page, view({ version: 23 }, company({ stage: 4 })), () => !!document.getElementById('f_repRev'));
  await page.fill('#f_repRev', '30');
  assert.deepStrictEqual(await actBody(page, '提交财务报表核验'), { token: 'tok', action: 'submit_report',
    repRev: 30, repCogs: 0, repExp: 0, repNonOp: 0, repProfit: 0, repAssets: 0, repLiab: 0, repEquity: 0 });
  await page.context().close();
});

test('the registration hall: tabs, pre-filled PINs, team forms and a new token', async () => {
  const page = await open(view({ groupMode: 'mixed' }, null), { token: '' });
  await until(page, () => document.getElementById('groupMode').textContent === '混合模式（一人/1~3人小组皆可）');
  assert.deepStrictEqual(await page.evaluate(() => ['solo_pin', 'trio_pin', 'join_pin', 'relogin_pin'].map((id) => document.getElementById(id).value)),
    ['5068', '5068', '5068', '']);
  assert.deepStrictEqual(await page.evaluate(() => ['solo_personName', 'solo_compName', 'solo_motto', 'solo_pin', 'join_inviteCode'].map((id) => document.getElementById(id).maxLength)),
    [8, 14, 30, 4, 4]);
  await maybeShot(page, 'student-registration');
  await page.locator('button', { hasText: '发起小组公司(1~3人)' }).click();
  assert.strictEqual(await visible(page, '#trio_compName'), true);
  await page.selectOption('#trio_role', 'CFO');
  assert.strictEqual(await visible(page, '#trio_compName'), false);
  await page.fill('#trio_personName', '李四');
  viewServer.state.replies['/api/register'] = { ok: true, msg: '小组公司已成立，可直接开始经营；邀请码可发给队友随时加入', token: 'newtok', inviteCode: '1234' };
  const streams = viewServer.state.streamTokens.length;
  // The stream the new token opens gets no view here: the hall's view has no
  // company, which the page would rightly take as a lost login.
  viewServer.state.doc = null;
  await page.locator('button', { hasText: '创建董事会房间' }).click();
  await until(page, () => localStorage.getItem('erp_token') === 'newtok');
  assert.deepStrictEqual(viewServer.lastRequest('/api/register').body,
    { action: 'create_trio', studentId: '', personName: '李四', role: 'CFO', compName: '', pin: '5068', motto: '' });
  assert.strictEqual(await text(page, '#notice'), '小组公司已成立，可直接开始经营；邀请码可发给队友随时加入');
  for (let i = 0; i < 200 && viewServer.state.streamTokens.length === streams; i++) await page.waitForTimeout(50);
  assert.strictEqual(viewServer.state.streamTokens[viewServer.state.streamTokens.length - 1], 'newtok');

  await page.locator('button', { hasText: '凭邀请码加入小组' }).click();
  assert.strictEqual(await page.inputValue('#join_role'), 'CFO');
  assert.strictEqual(await visible(page, '#join_compName'), false);
  await page.selectOption('#join_role', 'CEO');
  assert.strictEqual(await visible(page, '#join_compName'), true);
  await page.context().close();
});

test('the session: demo link, class reset and logout', async () => {
  const doc = view({ version: 30 }, company({ stage: 2 }));
  const page = await open(doc, { token: '', path: '/?demo_token=demo%2Btok' });
  await page.waitForSelector('#coView', { state: 'visible' });
  assert.strictEqual(await page.evaluate(() => window.location.search), '');
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('erp_token')), 'demo+tok');
  assert.strictEqual(viewServer.state.streamTokens[viewServer.state.streamTokens.length - 1], 'demo+tok');

  await pushAndWait(page, view({ version: 31 }, null), () => document.getElementById('regView').style.display === '');
  assert.strictEqual(await text(page, '#notice'), '班级已重置或登录状态失效，请重新注册或使用口令重登');
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('erp_token')), null);

  await page.evaluate(() => localStorage.setItem('erp_token', 'tok2'));
  viewServer.state.doc = doc;
  await page.reload();
  await page.waitForSelector('#coView', { state: 'visible' });
  await page.locator('button', { hasText: '切换明暗' }).click();
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('erp_theme')), 'dark');
  await maybeShot(page, 'student-dark');
  viewServer.state.doc = view({ version: 32 }, null);
  await page.locator('button', { hasText: '退出登录' }).click();
  assert.strictEqual(await visible(page, '#regView'), true);
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('erp_token')), null);
  for (let i = 0; i < 200 && viewServer.state.streamTokens[viewServer.state.streamTokens.length - 1] !== ''; i++) await page.waitForTimeout(50);
  assert.strictEqual(viewServer.state.streamTokens[viewServer.state.streamTokens.length - 1], '');
  await page.reload();
  assert.ok(await page.evaluate(() => /\bdark\b/.test(document.body.className)));
  await page.context().close();
});

test('the reconnect banner stays while the server is unreachable and the view refreshes when it is back', async () => {
  const page = await open(view({}, company({ stage: 1 })));
  await until(page, () => document.getElementById('connMark').textContent === '实时连接');
  assert.strictEqual(await visible(page, '#reconnect'), false);
  viewServer.state.refuse = true;
  viewServer.dropStreams();
  await until(page, () => document.getElementById('reconnect').style.display === '');
  assert.strictEqual(await text(page, '#reconnect'), '与教师机断开连接，正在自动重连...');
  assert.strictEqual(await text(page, '#connMark'), '重连中...');
  await page.waitForTimeout(800);
  assert.strictEqual(await visible(page, '#reconnect'), true);
  viewServer.state.doc = view({ version: 40 }, company({ stage: 1, cash: 77 }));
  viewServer.state.refuse = false;
  await until(page, () => document.getElementById('reconnect').style.display === 'none' && document.body.innerText.indexOf('77万') >= 0);
  assert.strictEqual(await text(page, '#connMark'), '实时连接');
  await page.context().close();
});

test('the full history replaces the log box, newest first', async () => {
  const page = await open(view({}, company({ stage: 1, log: ['第 19 条', '第 20 条'], hasMoreLogs: true })));
  await page.waitForSelector('#coLog li');
  assert.deepStrictEqual(await page.locator('#coLog li').allInnerTexts(), ['第 20 条', '第 19 条']);
  viewServer.state.replies['/api/logs'] = { ok: true, msg: 'ok', log: ['第 1 条', '第 2 条', '第 3 条'], audit: [] };
  await page.locator('button', { hasText: '查看全部历史' }).click();
  await until(page, () => document.querySelectorAll('#coLog li').length === 3);
  assert.deepStrictEqual(await page.locator('#coLog li').allInnerTexts(), ['第 3 条', '第 2 条', '第 1 条']);
  assert.strictEqual(await text(page, '#notice'), '已加载全部 3 条经营流水');
  assert.deepStrictEqual(viewServer.lastRequest('/api/logs').query, { token: 'tok' });
  await page.context().close();
});
