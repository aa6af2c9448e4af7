// The teacher console against the real server through a whole period: a
// double click on each flow button sends one command (a consent question is
// asked once and answered once), start_market is refused outside the idle
// market, the console drawn at 1366x768 fits the window and shows no
// "undefined" or "NaN", and while the server is gone the console says so,
// greys the online dots and answers a command with "请求失败", all cleared
// when the server is back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, openPage, shotProblems, recordRequests, doubleClickSends } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let dataDir;
let server;
let browser;
let classroom;
let desk;  // the teacher console
let student;

test.before(async () => {
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-console-'));
  server = await startServer(binary, {}, { dataDir });
  browser = await launchBrowser();
  classroom = new Classroom(server.base);
  for (const name of ['甲公司', '乙公司']) {
    const r = await classroom.register({ action: 'create_solo', personName: name.slice(0, 1) + '同学', compName: name, pin: '' });
    assert.strictEqual(r.ok, true, r.msg);
    if (!student) {
      // One student keeps the page open, so the console shows a member online.
      student = await openPage(browser);
      await student.context().addInitScript((t) => localStorage.setItem('erp_token', t), r.token);
      await student.goto(server.base + '/');
    }
  }
  desk = await openPage(browser);
  recordRequests(desk, '/api/teacher');
  await desk.goto(server.base + '/teacher');
  await desk.waitForFunction(() => document.querySelectorAll('#rows .dot.on').length === 1);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
});

const caption = () => desk.locator('#flow').innerText();
const commands = (sent) => sent.map((b) => (b.force === undefined ? b.cmd : `${b.cmd}${b.force ? '!' : ''}`));

test('a double click on each flow button sends one command', async () => {
  const flow = desk.locator('#flow');
  const steps = [
    { caption: '▶ 开启第 1 期', sends: ['next_period'] },
    // Both companies are still in stage 1: asked once, agreed once.
    { caption: '▶ 开启市场（轮流挑单）', sends: ['start_market', 'start_market!'] },
    { button: '跳过当前挑单', sends: ['skip_draft_turn'] },
    { caption: '▶ 进入尾货自由竞价', sends: ['force_bidding'] },
    { caption: '▶ 结算竞价并进入财报期', sends: ['settle_market'] },
    { caption: '▶ 开启下一期', sends: ['next_period'] },
    // The idle market of a started period: asked once, agreed once.
    { button: '强制下一期', sends: ['next_period', 'next_period!'] },
    { button: '暂停 / 恢复全班 (Alt+P)', sends: ['pause'] },
    { button: '暂停 / 恢复全班 (Alt+P)', sends: ['pause'] },
  ];
  for (const step of steps) {
    if (step.caption) await desk.waitForFunction((c) => document.getElementById('flow').textContent === c, step.caption);
    const button = step.button ? desk.locator('button', { hasText: step.button }) : flow;
    const what = step.button || step.caption;
    assert.deepStrictEqual(commands(await doubleClickSends(desk, button)), step.sends, what);
    assert.strictEqual(await button.isEnabled(), true, `${what} is free again`);
    if (step.sends[0] === 'skip_draft_turn') {
      const again = await classroom.teacher({ cmd: 'start_market', force: true });
      assert.deepStrictEqual(again, { ok: false, msg: '本期市场已开启过，不能重复开盘' }, 'start_market during the draft');
      assert.deepStrictEqual(await shotProblems(desk, 'teacher-console-draft'), []);
    }
  }
  assert.strictEqual(await caption(), '▶ 开启市场（轮流挑单）');
  assert.match(await desk.locator('#badges').innerText(), /第3年/);
  assert.deepStrictEqual(desk.pageErrors, []);
});

test('the console shows a lost connection, answers "请求失败", and clears it when the server is back', async () => {
  const dotColour = () => desk.evaluate(() => getComputedStyle(document.querySelector('#rows .dot.on')).backgroundColor);
  const green = await dotColour();
  assert.strictEqual(await desk.locator('#offline').isVisible(), false);

  await server.stop();
  await desk.waitForFunction(() => document.getElementById('offline').style.display === '');
  assert.strictEqual(await desk.locator('#offline').innerText(), '与服务器的实时连接已断开，正在自动重连...（在线状态与企业数据暂停更新）');
  assert.strictEqual(await dotColour(), 'rgb(156, 163, 175)', 'the online dot is greyed');
  await desk.locator('button', { hasText: '+1 AI对手' }).click();
  await desk.waitForFunction(() => document.getElementById('notice').textContent !== '' && document.getElementById('notice').style.display === '');
  assert.strictEqual(await desk.locator('#notice').innerText(), '请求失败');
  assert.strictEqual(await desk.getAttribute('#notice', 'class'), 'notice err');
  assert.deepStrictEqual(await shotProblems(desk, 'teacher-console-offline'), []);

  server = await startServer(binary, {}, { dataDir, port: server.port });
  await desk.waitForFunction(() => document.getElementById('offline').style.display === 'none', null, { timeout: 20000 });
  // The student page reconnects by itself and shows its member online again.
  await desk.waitForFunction(() => document.querySelectorAll('#rows .dot.on').length === 1, null, { timeout: 20000 });
  assert.strictEqual(await dotColour(), green);
  assert.deepStrictEqual(desk.pageErrors, []);
});
