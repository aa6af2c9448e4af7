// The view each page keeps, merged from the real server's whole views and
// patches over a series of changes, equals the whole view the server builds
// for a page that opens afterwards: on the student page, the teacher console
// and the classroom screen, all reading their streams gzip-encoded.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom, firstDocument, sleep } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let server;
let browser;
let classroom;

test.before(async () => {
  server = await startServer(binary);
  browser = await launchBrowser();
  classroom = new Classroom(server.base);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

const keptView = (page) => page.evaluate(() => window.QintaraKit.view);

test('the merged view on every page equals the whole view built for it after a series of changes', async () => {
  await classroom.command({ cmd: 'set_group_mode', groupMode: 'mixed' });
  const first = await classroom.register({ action: 'create_solo', personName: '张三', compName: '甲公司' });
  assert.ok(first.ok, first.msg);
  await classroom.command({ cmd: 'next_period', force: true });

  const student = await openPage(browser);
  await student.goto(server.base + '/');
  await student.evaluate((t) => window.localStorage.setItem('erp_token', t), first.token);
  await student.reload();
  const teacher = await openPage(browser);
  await teacher.goto(server.base + '/teacher');
  const screen = await openPage(browser);
  await screen.goto(server.base + '/screen');
  const pages = [
    { name: 'student', page: student, query: `token=${encodeURIComponent(first.token)}` },
    { name: 'teacher', page: teacher, query: 'role=teacher' },
    { name: 'screen', page: screen, query: 'role=screen' },
  ];
  for (const p of pages) await p.page.waitForFunction(() => window.QintaraKit && window.QintaraKit.view);

  // Changes of every kind of key: the notice, the company's own books, the
  // board, the timer, a new company, the pause; some within one tick.
  await classroom.command({ cmd: 'broadcast', text: '先完成筹资', popup: true });
  const borrowed = await classroom.act(first.token, 'borrow_short', { n: 20 });
  assert.ok(borrowed.ok, borrowed.msg);
  await classroom.command({ cmd: 'set_timer', n: 120, text: '第一阶段' });
  const finished = await classroom.act(first.token, 'finish_stage1');
  assert.ok(finished.ok, finished.msg);
  const second = await classroom.register({ action: 'create_solo', personName: '李四', compName: '乙公司' });
  assert.ok(second.ok, second.msg);
  await classroom.command({ cmd: 'adjust_cash', compId: 2, n: 30, reason: '奖励' });
  await classroom.command({ cmd: 'broadcast', text: '只给乙', compId: 2 });
  const bought = await classroom.act(first.token, 'buy_raw', { strParam: 'R1', n: 2 });
  assert.ok(bought.ok, bought.msg);
  await classroom.command({ cmd: 'pause' });
  await sleep(800);

  for (const p of pages) {
    const whole = await firstDocument(server.base, p.query);
    await p.page.waitForFunction((v) => window.QintaraKit.view.version === v, whole.version, { timeout: 5000 });
    assert.deepStrictEqual(await keptView(p.page), whole, p.name);
    assert.deepStrictEqual(p.page.pageErrors, [], p.name);
    // Chromium asks for gzip: the view above came through the gzip stream.
    assert.ok(p.page.streamEncodings.length > 0, p.name);
    assert.deepStrictEqual(p.page.streamEncodings.filter((e) => e !== 'gzip'), [], p.name);
  }
  assert.strictEqual((await keptView(student)).me.stage, 2);
  for (const p of pages) await p.page.context().close();
});

// The gzip body of a stream never ends; when the server goes away it is cut
// off without a trailer. The page must take that as the stream's end,
// reconnect and show the whole view again.
test('a page whose gzip stream is cut off reconnects and shows the whole view again', async () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-merged-'));
  let own = await startServer(binary, {}, { dataDir });
  try {
    const first = await new Classroom(own.base).register({ action: 'create_solo', personName: '王五', compName: '丙公司' });
    assert.ok(first.ok, first.msg);
    const student = await openPage(browser);
    await student.goto(own.base + '/');
    await student.evaluate((t) => window.localStorage.setItem('erp_token', t), first.token);
    await student.reload();
    await student.waitForFunction(() => window.QintaraKit && window.QintaraKit.view && window.QintaraKit.view.me);
    const opened = student.streamEncodings.length;

    await own.stop();
    own = await startServer(binary, {}, { dataDir, port: own.port });
    await new Classroom(own.base).command({ cmd: 'broadcast', text: '重新连接' });
    await student.waitForFunction(() => window.QintaraKit.view.broadcast === '重新连接', null, { timeout: 15000 });
    await sleep(800);
    const whole = await firstDocument(own.base, `token=${encodeURIComponent(first.token)}`);
    await student.waitForFunction((v) => window.QintaraKit.view.version === v, whole.version, { timeout: 5000 });
    assert.deepStrictEqual(await keptView(student), whole);
    assert.ok(student.streamEncodings.length > opened, 'the page opened a new stream');
    assert.deepStrictEqual(student.streamEncodings.filter((e) => e !== 'gzip'), []);
    assert.deepStrictEqual(student.pageErrors, []);
    await student.context().close();
  } finally {
    await own.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});
