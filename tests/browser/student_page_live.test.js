// The student page against the real server: the page as served with the
// default PIN filled in, a company founded through the form and drawn from the
// event stream (its name shown as text), staying logged in across a reload,
// logging out and back in, and an action that comes back through the stream.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, maybeShot } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
// Angle brackets never reach a stored name (registration drops them), so the
// name carries character references: drawn unescaped they would turn into
// markup characters.
const NAME = '&lt;i&gt;&amp;';
let server;
let browser;

test.before(async () => {
  server = await startServer(binary, { QINTARA_DEFAULT_PIN: '4321' });
  browser = await launchBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function register(page, name) {
  await page.fill('#solo_personName', '张三');
  await page.fill('#solo_compName', name);
  await page.fill('#solo_motto', '<img src=x onerror=alert(1)>');
  await page.locator('button', { hasText: '立即注册成立' }).click();
  await page.waitForSelector('#coView', { state: 'visible' });
}

test('the page is served with the title and the default PIN filled in', async () => {
  const page = await openPage(browser);
  await page.goto(`${server.base}/`);
  assert.strictEqual(await page.title(), '局域网Qintara教学仿真软件 · 企业端');
  assert.deepStrictEqual(await page.evaluate(() => ['solo_pin', 'trio_pin', 'join_pin', 'relogin_pin'].map((id) => document.getElementById(id).value)),
    ['4321', '4321', '4321', '']);
  assert.strictEqual((await page.content()).indexOf('{{DEFAULT_PIN}}'), -1);
  await page.context().close();
});

test('a company founded through the form is drawn from the event stream, its name as text', async () => {
  const page = await openPage(browser);
  await page.goto(`${server.base}/`);
  await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接');
  await register(page, NAME);
  assert.strictEqual(await page.locator('.coname').innerText(), NAME);
  assert.strictEqual(await page.locator('#coHeader i, img').count(), 0);
  assert.strictEqual(await page.locator('.seats').innerText(), '经营宣言：img src=x onerror=alert(1)');
  assert.strictEqual(await page.locator('#notice').innerText(), '公司注册成功');
  assert.match(await page.evaluate(() => localStorage.getItem('erp_token')), /^[0-9a-f]{24}$/);
  assert.strictEqual(await page.locator('#coPanel h3').innerText(), '筹备期 · 等待全员入驻与老师开局');
  // The students' board follows at most once a second: wait for the row.
  await page.waitForFunction((name) => document.getElementById('coBoard').innerText.includes(name), NAME);
  assert.strictEqual(await page.locator('.step.cur').count(), 0);
  await maybeShot(page, 'student-live-registered');

  await page.reload();
  await page.waitForSelector('#coView', { state: 'visible' });
  assert.strictEqual(await page.locator('.coname').innerText(), NAME);

  await page.locator('button', { hasText: '退出登录' }).click();
  assert.strictEqual(await page.locator('#regView').isVisible(), true);
  await page.locator('button', { hasText: '换电脑重登' }).click();
  await page.fill('#relogin_compName', NAME);
  await page.fill('#relogin_personName', '张三');
  await page.fill('#relogin_pin', '4321');
  await page.locator('button', { hasText: '验证并恢复数据' }).click();
  await page.waitForSelector('#coView', { state: 'visible' });
  assert.strictEqual(await page.locator('#notice').innerText(), '身份验证通过，已恢复企业数据');
  assert.deepStrictEqual(page.dialogs, []);
  assert.deepStrictEqual(page.pageErrors, []);
  await page.context().close();
});

test('an action sent from the page comes back through the event stream', async () => {
  const page = await openPage(browser);
  await page.goto(`${server.base}/`);
  await page.waitForFunction(() => document.getElementById('connMark').textContent === '实时连接');
  await register(page, '远航贸易');
  const started = await new Classroom(server.base).teacher({ cmd: 'next_period', force: true });
  assert.strictEqual(started.ok, true, started.msg);
  await page.waitForSelector('#f_amt');
  assert.strictEqual(await page.locator('.step.cur').innerText(), '1. 筹资预算 (CFO)');
  await page.fill('#f_amt', '20');
  await page.locator('button', { hasText: '借入短期贷款(1年期)' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#coPanel table tr').length === 2 &&
    document.querySelector('#coPanel table').innerText.indexOf('短贷') >= 0);
  assert.strictEqual(await page.locator('#notice').innerText(), '短期贷款 +20万成功');
  assert.strictEqual(await page.locator('.tile .v').first().innerText(), '120万');
  await maybeShot(page, 'student-live-stage1');
  assert.deepStrictEqual(page.pageErrors, []);
  await page.context().close();
});
