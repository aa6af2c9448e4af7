// The pages used with the keyboard alone, against the real server, with no
// mouse event at all (a click the page receives must come from Enter or
// Space, which browsers report with detail 0):
// - a student registers, plays one whole period (every stage, a pick in the
//   draft, free bids, the report) and logs back in by picking the company and
//   seat from the class list, moving only with Tab, the arrow keys, Enter and
//   typing; every control it needs is reached in the page's Tab order;
// - the teacher gives a company double draft time from the console, and the
//   student page shows the time that company actually has.
// The teacher's other steps go through the API, as another browser would.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, openPage, maybeShot } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom, firstDocument } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const NAME = '键盘工坊';
const PIN = '2580';
let browser;
let server;
let classroom;
let dataDir;
let port;
let student;  // the student's page, kept for the second check

test.before(async () => {
  if (!binary) return;
  browser = await launchBrowser();
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-keys-'));
  server = await startServer(binary, {}, { dataDir });
  port = server.port;
  classroom = new Classroom(server.base);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
});

// A page that counts every mouse event and every click not made by a key.
async function keyboardPage() {
  const page = await openPage(browser);
  await page.context().addInitScript(() => {
    window.__mouse = [];
    ['mousedown', 'mouseup', 'mousemove', 'pointerdown', 'pointerup', 'wheel', 'contextmenu'].forEach((type) => {
      window.addEventListener(type, () => window.__mouse.push(type), true);
    });
    window.addEventListener('click', (e) => { if (e.detail !== 0) window.__mouse.push('click ' + e.detail); }, true);
  });
  return page;
}

// Presses Tab until the focused element is the one `pred` (run in the page on
// document.activeElement) accepts; fails when the Tab order never gets there.
async function tabTo(page, what, pred, arg, max = 150) {
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(({ src, a }) => new Function('el', 'arg', src)(document.activeElement, a), { src: `return (${pred})(el, arg);`, a: arg })) return;
  }
  throw new Error(`the Tab order never reaches ${what}`);
}
async function tabToId(page, id) { await tabTo(page, '#' + id, (el, want) => el.id === want, id); }
async function tabToButton(page, label) {
  await tabTo(page, label, (el, want) => el.nodeName === 'BUTTON' && el.textContent.trim() === want, label);
}
async function typeInto(page, id, text) {
  await tabToId(page, id);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(String(text));
}
async function press(page, label) {
  await tabToButton(page, label);
  await page.keyboard.press('Enter');
}
// Waits for the notice of the last action and returns it.
async function noticeAfter(page, before) {
  await page.waitForFunction((b) => {
    const n = document.getElementById('notice');
    return n.style.display !== 'none' && n.textContent !== b;
  }, before);
  return page.locator('#notice').innerText();
}
// The server takes one action per company per 120 ms: a quick hand on the
// keyboard reaches the next button sooner, so each action waits that long
// from the answer to the one before.
let lastAnswer = 0;
async function act(page, label, expected) {
  const before = await page.locator('#notice').innerText();
  await tabToButton(page, label);
  const wait = lastAnswer + 150 - Date.now();
  if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  await page.keyboard.press('Enter');
  const notice = await noticeAfter(page, before);
  lastAnswer = Date.now();
  assert.match(notice, expected, `${label}: ${notice}`);
}
const stageIs = (page, title) => page.waitForFunction((t) => {
  const h = document.querySelector('#coPanel h3');
  return h && h.textContent.indexOf(t) === 0;
}, title, { timeout: 15000 });

// Starts the page again from its address bar: the focus begins at the top.
async function fromTop(page) { await page.evaluate(() => { if (document.activeElement) document.activeElement.blur(); }); }

test('a whole period and the way back with the keyboard alone', async (t) => {
  if (!binary) return t.skip('no qintara binary given');
  const page = await keyboardPage();
  student = page;
  await page.goto(server.base + '/');
  await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接');

  // Registration: the founding form is the open tab.
  await typeInto(page, 'solo_personName', '张三');
  await typeInto(page, 'solo_compName', NAME);
  await typeInto(page, 'solo_pin', PIN);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#coView', { state: 'visible' });
  assert.strictEqual(await page.locator('#notice').innerText(), '公司注册成功');

  // The company gets finished goods to pick contracts with: the server is
  // stopped, its class file given stock, and started again where it was.
  await server.stop();
  const file = path.join(dataDir, 'classes', 'default.json');
  const game = JSON.parse(fs.readFileSync(file, 'utf8'));
  game.rules.draftTimeoutSec = 0;
  const me = game.companies.find((c) => c.name === NAME);
  for (const key of ['p1Batches', 'p2Batches', 'p3Batches']) me[key] = [{ qty: 20, unitCost: 3 }];
  fs.writeFileSync(file, JSON.stringify(game, null, 1));
  server = await startServer(binary, {}, { dataDir, port });
  classroom = new Classroom(server.base);
  await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接', null, { timeout: 20000 });

  await classroom.command({ cmd: 'next_period', force: true });
  await stageIs(page, '第 1 阶段');
  await fromTop(page);
  await typeInto(page, 'f_amt', 10);
  await act(page, '借入短期贷款(1年期)', /^短期贷款 \+10万成功$/);
  await act(page, '完成筹资，进入第 2 阶段【产研购排产】 →', /./);
  await stageIs(page, '第 2 阶段');
  assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), '第 2 阶段 · 产研购排产',
    'the focus moves to the new stage panel');

  await typeInto(page, 'f_r1', 2);
  await act(page, '采购 R1', /R1/);
  await act(page, '完成产研购，进入第 3 阶段【营销竞标】 →', /./);
  await stageIs(page, '第 3 阶段');
  await typeInto(page, 'f_ad', 3);
  await act(page, '锁定广告营销费（决定挑单顺位）', /^广告费 3万已锁定$/);

  await classroom.command({ cmd: 'start_market', force: true });
  await page.waitForFunction(() => /现在正轮到贵公司/.test(document.getElementById('coPanel').textContent));
  // A contract this company can take: no certificate asked.
  await fromTop(page);
  await tabTo(page, 'a contract without a certificate', (el) => el.getAttribute('data-cmd') === 'pick_contract' &&
    !el.disabled && el.closest('tr').children[7].textContent === '无');
  const before = await page.locator('#notice').innerText();
  await page.keyboard.press('Enter');
  assert.strictEqual(await noticeAfter(page, before), '挑单成交成功');

  await page.waitForSelector('#f_qP1');
  await typeInto(page, 'f_qP1', 1);
  await act(page, '提交自由竞价', /^尾货自由竞价已提交/);

  await classroom.command({ cmd: 'settle_market' });
  await stageIs(page, '第 4 阶段');
  const id = (await classroom.companies()).find((c) => c.name === NAME).id;
  const report = await classroom.rightReport(id);
  await fromTop(page);
  for (const key of ['repRev', 'repCogs', 'repExp', 'repNonOp', 'repProfit', 'repAssets', 'repLiab', 'repEquity']) {
    await typeInto(page, 'f_' + key, report[key]);
  }
  await act(page, '提交财务报表核验', /./);
  await stageIs(page, '本期经营已完结');
  await maybeShot(page, 'keyboard-stage5');

  // Logging out and back in, as after a restart that wiped the browser's storage.
  await fromTop(page);
  await press(page, '退出登录');
  await page.waitForSelector('#regView', { state: 'visible' });
  await fromTop(page);
  await tabTo(page, 'the registration tabs', (el) => el.getAttribute('role') === 'tab');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), '换电脑重登');
  await page.waitForFunction(() => document.querySelectorAll('#relogin_company option').length === 2);
  await tabToId(page, 'relogin_company');
  await page.keyboard.press('ArrowDown');
  assert.strictEqual(await page.inputValue('#relogin_company'), String(id));
  assert.strictEqual(await page.inputValue('#relogin_role'), 'CEO');
  await typeInto(page, 'relogin_pin', PIN);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#coView', { state: 'visible' });
  assert.strictEqual(await page.locator('#notice').innerText(), '身份验证通过，已恢复企业数据');
  assert.strictEqual(await page.locator('.coname').innerText(), NAME);

  assert.deepStrictEqual(await page.evaluate(() => window.__mouse), [], 'no mouse event');
  assert.deepStrictEqual(page.pageErrors, []);
});

test('the console gives a company double draft time from the keyboard; the student sees it', async (t) => {
  if (!binary || !student) return t.skip('no qintara binary given');
  const id = (await classroom.companies()).find((c) => c.name === NAME).id;
  const desk = await keyboardPage();
  await desk.goto(server.base + '/teacher');
  await desk.waitForFunction(() => document.querySelectorAll('#rows button[data-act="draftTime"]').length > 0);
  await tabTo(desk, 'the row button 挑单时间', (el) => el.getAttribute('data-act') === 'draftTime');
  await desk.keyboard.press('Enter');
  await desk.waitForSelector('#dlgDraftTime', { state: 'visible' });
  assert.strictEqual(await desk.evaluate(() => document.activeElement.id), 'dtFactor', 'the focus is in the dialog');
  await desk.keyboard.press('ArrowDown');
  assert.strictEqual(await desk.inputValue('#dtFactor'), '2');
  await tabTo(desk, '保存', (el) => el.id === 'dtSave');
  await desk.keyboard.press('Enter');
  await desk.waitForFunction(() => document.getElementById('notice').textContent.indexOf('挑单') >= 0);
  await desk.keyboard.press('Escape');
  await desk.waitForSelector('#dlgDraftTime', { state: 'hidden' });
  assert.strictEqual(await desk.evaluate(() => document.activeElement.getAttribute('data-act')), 'draftTime', 'the focus is back on the row');
  assert.deepStrictEqual(await desk.evaluate(() => window.__mouse), [], 'no mouse event on the console');
  assert.strictEqual((await classroom.companies()).find((c) => c.id === id).draftTimeFactor, 2);
  await desk.context().close();

  // The next draft: the student's page shows the company's own time.
  const rules = (await firstDocument(server.base, 'role=teacher')).rules;
  rules.draftTimeoutSec = 30;
  await classroom.command({ cmd: 'update_rules', rules });
  await classroom.command({ cmd: 'next_period', force: true });
  await classroom.command({ cmd: 'start_market', force: true });
  await student.waitForFunction(() => /本公司每轮 60 秒（老师已为本公司延长，全班为 30 秒）/.test(document.getElementById('coPanel').textContent));
  const clock = await student.locator('#draftClock').innerText();
  const m = /^挑单倒计时 (\d+):(\d\d)$/.exec(clock);
  assert.ok(m && Number(m[1]) * 60 + Number(m[2]) > 30, 'the countdown shows more than the class\'s 30 s: ' + clock);
  assert.deepStrictEqual(await student.evaluate(() => window.__mouse), [], 'no mouse event');
  await student.context().close();
});
