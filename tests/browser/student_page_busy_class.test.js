// The student page against the real server while the class keeps changing
// (a classmate's cash moved 8 times a second): numbers typed into every number
// field of every stage come out exactly as typed, with the focus and the caret
// where the student left them; a double click on a command button or on a
// registration button sends one request; every stage drawn at 1366x768 fits
// the window and shows no "undefined" or "NaN".
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, shotProblems, recordRequests, doubleClickSends } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom, sleep } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const PIN = '4321';
let server;
let browser;
let classroom;

test.before(async () => {
  server = await startServer(binary, { QINTARA_DEFAULT_PIN: PIN });
  browser = await launchBrowser();
  classroom = new Classroom(server.base);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// A page that keeps the body of every request it sends to `path`.
async function recordingPage(path) {
  const page = await openPage(browser);
  recordRequests(page, path);
  return page;
}

const doubleClick = (page, label) => doubleClickSends(page, page.locator('button', { hasText: label }).first());

test('a double click on each registration button sends one request; the founder sees the success it got', async () => {
  const forms = [
    { tab: '一人有限责任公司', fill: { solo_personName: '张一', solo_compName: '一号工坊' }, button: '立即注册成立', action: 'create_solo' },
    { tab: '发起小组公司(1~3人)', fill: { trio_personName: '李二', trio_compName: '二号联合' }, button: '创建董事会房间', action: 'create_trio' },
    { tab: '凭邀请码加入小组', fill: { join_personName: '王三' }, button: '加入董事会', action: 'join_trio' },
    { tab: '换电脑重登', fill: { relogin_compName: '二号联合', relogin_personName: '李二', relogin_pin: PIN }, button: '验证并恢复数据', action: 'relogin' },
  ];
  await classroom.command({ cmd: 'set_group_mode', groupMode: 'mixed' });
  let inviteCode = '';
  for (const form of forms) {
    const page = await recordingPage('/api/register');
    await page.goto(server.base + '/');
    await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接');
    await page.locator('button', { hasText: form.tab }).click();
    if (form.action === 'join_trio') await page.fill('#join_inviteCode', inviteCode);
    for (const [id, value] of Object.entries(form.fill)) await page.fill(`#${id}`, value);
    const sent = await doubleClick(page, form.button);
    assert.deepStrictEqual(sent.map((b) => b.action), [form.action], form.button);
    await page.waitForSelector('#coView', { state: 'visible', timeout: 5000 })
      .catch(async () => assert.fail(`${form.button}: no company view; notice: ${await page.locator('#notice').innerText()}`));
    const notice = await page.locator('#notice').innerText();
    assert.strictEqual(await page.getAttribute('#notice', 'class'), 'notice', `${form.button}: ${notice}`);
    if (form.action === 'create_trio') {
      inviteCode = /邀请码：(\d{4})/.exec(await page.locator('.cohead').innerText())[1];
    }
    assert.deepStrictEqual(page.pageErrors, []);
    await page.context().close();
  }
  const companies = (await classroom.companies()).map((c) => [c.name, c.members.length]);
  assert.deepStrictEqual(companies, [['一号工坊', 1], ['二号联合', 2]], 'no second company, no second seat from a double click');
});

// What a field holds after typeWhileTheClassChanges: a 9 two places from the end.
function typed(digits) { return digits.slice(0, -2) + '9' + digits.slice(-2); }

// Types the digits one key at a time into a field while views keep arriving,
// then moves the caret two places left, waits for more views and types a 9.
async function typeWhileTheClassChanges(page, id, digits) {
  await page.focus(`#${id}`);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  const redrawsBefore = await page.evaluate(() => window.redraws);
  for (const key of digits) {
    await page.keyboard.type(key);
    await sleep(90);
  }
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await sleep(450);
  await page.keyboard.type('9');
  // On a slow machine the views may lag behind the typing: the typed value
  // must also survive a view that arrives just after it.
  const redrawn = await page.waitForFunction((before) => window.redraws > before, redrawsBefore, { timeout: 5000 })
    .then(() => true, () => false);
  const after = await page.evaluate((field) => ({
    value: document.getElementById(field).value, focus: document.activeElement.id,
  }), id);
  const expected = typed(digits);
  assert.deepStrictEqual({ value: after.value, focus: after.focus }, { value: expected, focus: id }, `typing ${digits} into ${id}`);
  assert.ok(redrawn, `${id}: the page was redrawn while the student typed`);
}

const NUMBERS = ['128', '1200', '3456', '907', '2048', '65'];
async function typeInto(page, ids) {
  for (let i = 0; i < ids.length; i++) await typeWhileTheClassChanges(page, ids[i], NUMBERS[i % NUMBERS.length]);
}

async function checkShot(page, name) {
  assert.deepStrictEqual(await shotProblems(page, name), [], name);
}

test('typing through every stage while a classmate changes the company up to 8 times a second', async (t) => {
  const founded = await classroom.register({ action: 'create_solo', personName: '赵四', compName: '四号实业', pin: '' });
  assert.strictEqual(founded.ok, true, founded.msg);
  const { token } = founded;
  const { id } = (await classroom.companies()).find((c) => c.name === '四号实业');
  const page = await recordingPage('/api/act');
  await page.context().addInitScript((t) => {
    localStorage.setItem('erp_token', t);
    // Counts the changes drawn into the company view.
    window.redraws = 0;
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver((m) => { window.redraws += m.length; })
        .observe(document.getElementById('coView'), { subtree: true, childList: true, characterData: true });
    });
  }, token);
  await page.goto(server.base + '/');
  await page.waitForSelector('#coView', { state: 'visible' });
  const classmate = classroom.busyClassmate(id, 8);
  try {
    await checkShot(page, 'student-stage0');

    await classroom.command({ cmd: 'next_period', force: true });
    await page.waitForSelector('#f_amt');
    await typeInto(page, ['f_amt']);
    await page.fill('#f_amt', '20');
    assert.deepStrictEqual((await doubleClick(page, '借入短期贷款(1年期)')).map((b) => [b.action, b.n]), [['borrow_short', 20]]);
    await page.waitForFunction(() => document.querySelector('#coPanel table').innerText.indexOf('短贷') >= 0);
    assert.strictEqual(await page.locator('#coPanel button', { hasText: '全额归还' }).count(), 1, 'one loan');
    await checkShot(page, 'student-stage1');
    assert.deepStrictEqual((await doubleClick(page, '完成筹资')).map((b) => b.action), ['finish_stage1']);

    await page.waitForSelector('#f_r1');
    await typeInto(page, ['f_r1', 'f_r2', 'f_prod']);
    assert.ok((await page.locator('#pvProd').innerText()).startsWith(`排产预览：投产 ${typed(NUMBERS[2])}件`), 'the preview follows the typed quantity');
    await page.fill('#f_r1', '2');
    assert.deepStrictEqual((await doubleClick(page, '采购 R1')).map((b) => [b.action, b.n]), [['buy_raw', 2]]);
    await checkShot(page, 'student-stage2');
    assert.deepStrictEqual((await doubleClick(page, '完成产研购')).map((b) => b.action), ['finish_stage2']);

    await page.waitForSelector('#f_ad');
    await typeInto(page, ['f_ad']);
    await page.fill('#f_ad', '3');
    assert.deepStrictEqual((await doubleClick(page, '锁定广告营销费')).map((b) => [b.action, b.n]), [['lock_ad', 3]]);
    await page.waitForSelector('#f_adLocked');
    assert.strictEqual(await page.inputValue('#f_adLocked'), '3', 'the locked field shows the amount locked');
    await checkShot(page, 'student-stage3-idle');

    await classroom.command({ cmd: 'start_market', force: true });
    await page.waitForSelector('.turn.mine');
    assert.match(await page.locator('#draftClock').innerText(), /^挑单倒计时 \d+:\d\d$/, 'the draft countdown beside the contract table');
    await checkShot(page, 'student-stage3-draft');
    assert.deepStrictEqual((await doubleClick(page, '放弃本轮挑单')).map((b) => b.action), ['skip_draft']);
    await classroom.command({ cmd: 'force_bidding' });

    await page.waitForSelector('#f_qP1');
    await typeInto(page, ['f_qP1', 'f_pP1', 'f_qP2', 'f_pP2', 'f_qP3', 'f_pP3']);
    assert.deepStrictEqual((await doubleClick(page, '提交自由竞价')).map((b) => b.action), ['submit_bids']);
    await checkShot(page, 'student-stage3-bidding');

    await classroom.command({ cmd: 'settle_market' });
    await page.waitForSelector('#f_repRev');
    await typeInto(page, ['f_repRev', 'f_repCogs', 'f_repExp', 'f_repNonOp', 'f_repProfit', 'f_repAssets', 'f_repLiab', 'f_repEquity']);
    assert.deepStrictEqual((await doubleClick(page, '提交财务报表核验')).map((b) => [b.action, b.repRev]), [['submit_report', Number(typed(NUMBERS[0]))]]);
    await checkShot(page, 'student-stage4');
  } finally {
    const pace = await classmate.stop();
    t.diagnostic(`the classmate made ${pace.changes} changes, ${pace.perSecond.toFixed(1)} a second`);
    // The pace is the machine's: the classmate aims at 8 changes a second and
    // a loaded machine answers fewer. What counts is that the view changed
    // under every field while it was typed, which typeInto checks.
    assert.ok(pace.changes > 0, 'the classmate changed nothing');
  }
  const report = await classroom.act(token, 'submit_report', await classroom.rightReport(id));
  assert.strictEqual(report.ok, true, report.msg);
  await page.waitForFunction(() => document.querySelector('#coPanel h3').textContent === '本期经营已完结');
  await checkShot(page, 'student-stage5');
  assert.deepStrictEqual(page.pageErrors, []);
  await page.context().close();
});
