// The teacher console lists the waits of the registration desk (an address
// that typed too many wrong PINs or invitation codes) with the time left, and
// its "解除" button, from the keyboard, lifts one: the student then gets in.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, shotProblems, recordRequests, doubleClickSends } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let browser;

test.before(async () => { browser = await launchBrowser(); });
test.after(async () => { if (browser) await browser.close(); });

const rows = (page) => page.evaluate(() => Array.prototype.map.call(document.querySelectorAll('#waits tr'),
  (tr) => Array.prototype.map.call(tr.cells, (td) => td.textContent)));

test('waits are listed with their time left, and lifted from the keyboard', async () => {
  const server = await startServer(binary);
  try {
    const classroom = new Classroom(server.base);
    const relogin = (pin) => classroom.register({ action: 'relogin', compName: '甲公司', personName: '张三', pin });
    assert.strictEqual((await classroom.register({ action: 'create_solo', personName: '张三', compName: '甲公司', pin: '1357' })).ok, true);
    for (let i = 0; i < 10; i++) await relogin('0000');
    for (let i = 0; i < 10; i++) await classroom.register({ action: 'join_trio', personName: '李四', role: 'CFO', inviteCode: '0000' });
    assert.match((await relogin('1357')).msg, /^口令输错次数过多，请 5 分钟后再试/);

    const desk = await openPage(browser);
    recordRequests(desk, '/api/teacher');
    await desk.goto(server.base + '/teacher');
    await desk.waitForFunction(() => document.querySelectorAll('#waits tr').length === 2);
    const listed = await rows(desk);
    assert.deepStrictEqual(listed.map((r) => r.slice(0, 2)),
      [['127.0.0.1', '口令输错：甲公司 CEO'], ['127.0.0.1', '邀请码输错：李四']]);
    listed.forEach((r) => assert.match(r[2], /^[45]:\d\d$/, 'minutes and seconds left: ' + r[2]));
    assert.deepStrictEqual(await shotProblems(desk, 'teacher-console-waits'), []);

    // The first 解除, reached from the keyboard, lifts the PIN's wait, once
    // however often it is pressed.
    const lift = desk.locator('#waits button').first();
    assert.strictEqual(await lift.getAttribute('aria-label'), '解除 127.0.0.1 的等待：口令输错：甲公司 CEO');
    await lift.focus();
    await desk.keyboard.press('Enter');
    await desk.waitForFunction(() => document.querySelectorAll('#waits tr').length === 1);
    assert.deepStrictEqual(desk.sent.filter((b) => b.cmd === 'lift_wait').map((b) => b.text.split(':')[0]), ['pin']);
    assert.strictEqual((await relogin('1357')).ok, true);

    const sent = await doubleClickSends(desk, desk.locator('#waits button').first());
    assert.strictEqual(sent.filter((b) => b.cmd === 'lift_wait').length, 1, 'a double click lifts once');
    await desk.waitForFunction(() => document.getElementById('waitsCard').style.display === 'none');
    assert.deepStrictEqual(desk.pageErrors, []);
  } finally {
    await server.stop();
  }
});
