// The teacher console against the real server through a whole period: a
// double click on each flow button sends one command (a consent question is
// asked once and answered once), start_market is refused outside the idle
// market, the console drawn at 1366x768 fits the window and shows no
// "undefined" or "NaN", and while the server is gone the console says so,
// greys the online dots and, when it does not come back in time, answers a
// command with "请求失败", all cleared
// when the server is back. After a restart the console counts as connected
// only once the new server's first document (with its new token) is in: a
// command clicked the moment the stream reopens waits for it and goes through.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, openPage, shotProblems, recordRequests, doubleClickSends } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom, firstDocument, sleep } = require('./lib/classroom');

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

// Whether a button held while its command was in flight is released once the
// answer is in; a loaded machine may answer after the double click's pause.
async function freeAgain(button) {
  for (const until = Date.now() + 10000; Date.now() < until; await new Promise((r) => setTimeout(r, 50)))
    if (await button.isEnabled()) return true;
  return button.isEnabled();
}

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
    assert.strictEqual(await freeAgain(button), true, `${what} is free again`);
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
  // The command waits for the connection to come back, at most 15 s, then gives up.
  await desk.locator('button', { hasText: '+1 AI对手' }).click();
  await desk.waitForFunction(() => document.getElementById('notice').textContent === '请求失败' && document.getElementById('notice').style.display === '',
    null, { timeout: 30000 });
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

// A console page that notes what its event streams deliver and can click a
// button the moment a stream opens, before its first document has come.
async function watchedConsole() {
  const page = await openPage(browser);
  await page.addInitScript(() => {
    const Native = window.EventSource;
    window.streamLog = [];  // "open" and "view", in the order they happen
    window.onStreamOpen = null;
    window.EventSource = function (url) {
      const source = new Native(url);
      // Registered before the page's own handlers, so these run first.
      source.addEventListener('open', () => {
        window.streamLog.push('open');
        const hook = window.onStreamOpen;
        window.onStreamOpen = null;
        if (hook) hook();
      });
      source.addEventListener('message', () => window.streamLog.push('view'));
      return source;
    };
    window.EventSource.prototype = Native.prototype;
  });
  page.replies = [];
  page.on('response', (r) => {
    if (new URL(r.url()).pathname === '/api/teacher') page.replies.push({ status: r.status(), token: r.request().headers()['x-csrf-token'] });
  });
  await page.goto(server.base + '/teacher');
  await page.waitForFunction(() => document.querySelectorAll('#rows tr').length > 0 && document.getElementById('offline').style.display === 'none');
  return page;
}

test('after a restart a command clicked as the stream reopens waits for the new token', async () => {
  const gap = await watchedConsole();
  // Each change of the banner, with how many documents the stream had brought
  // since it last opened.
  await gap.evaluate(() => {
    window.bannerLog = [];
    const banner = document.getElementById('offline');
    new MutationObserver(() => {
      const since = window.streamLog.lastIndexOf('open');
      window.bannerLog.push({ shown: banner.style.display !== 'none', views: since < 0 ? -1 : window.streamLog.length - since - 1 });
    }).observe(banner, { attributes: true, attributeFilter: ['style'] });
  });
  const aiBefore = (await new Classroom(server.base).companies()).filter((c) => c.isAi).length;

  await server.stop();
  await gap.waitForFunction(() => document.getElementById('offline').style.display === '');
  await gap.evaluate(() => { window.onStreamOpen = () => document.getElementById('addAi').click(); });
  server = await startServer(binary, {}, { dataDir, port: server.port });
  for (let i = 0; i < 200 && !gap.replies.length; i++) await sleep(100);

  const restarted = new Classroom(server.base);
  const csrf = (await firstDocument(server.base, 'role=teacher')).csrf;
  assert.deepStrictEqual(gap.replies, [{ status: 200, token: csrf }], 'one command, sent with the new token');
  await gap.waitForFunction(() => document.getElementById('notice').textContent === '已添加 1 家 AI 电脑对手');
  assert.strictEqual(await gap.evaluate(() => window.onStreamOpen), null, 'the click came as the stream opened');
  assert.strictEqual((await restarted.companies()).filter((c) => c.isAi).length, aiBefore + 1);
  const hidden = (await gap.evaluate(() => window.bannerLog)).filter((b) => !b.shown);
  assert.ok(hidden.length > 0 && hidden.every((b) => b.views >= 1), `the banner cleared only with a document of the new stream: ${JSON.stringify(hidden)}`);
  assert.deepStrictEqual(gap.pageErrors, []);
  await gap.close();
});
