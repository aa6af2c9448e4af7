// The page kit's live view on each page: a plain message replaces the view,
// a "patch" message assigns its top-level keys into it and removes the keys
// listed under "$drop", and the page draws the merged view; a patch with no
// whole view of its own connection (before the first one, or after a
// reconnect) is ignored. The views are those the real server sends
// (lib/views.js), pushed by a stand-in server that sends exactly the messages
// a check writes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage } = require('./lib/browser');
const { startViewServer } = require('./lib/view_server');
const { captureViews, company, view, teacherView, screenView } = require('./lib/views');

let browser;
test.before(async () => {
  await captureViews();
  browser = await launchBrowser();
});
test.after(async () => { if (browser) await browser.close(); });

// Each page's whole view and a patch of it; made once the views are captured.
const PAGES = [
  {
    page: 'student.html',
    make: () => ({
      whole: view({ broadcast: '请注意', version: 5 }, company({ stage: 1, cash: 100 })),
      patch: { version: 6, className: '高一(4)班', me: company({ stage: 1, cash: 77 }), $drop: ['broadcast'] },
    }),
    drawn: () => document.getElementById('classBadge').textContent === '高一(4)班' && document.body.innerText.indexOf('77万') >= 0 &&
      document.getElementById('broadcast').style.display === 'none',
  },
  {
    page: 'teacher.html',
    make: () => {
      const whole = teacherView({ version: 5, paused: true });
      return { whole, patch: { version: 6, companies: [{ ...whole.companies[0], name: '乙' }], $drop: ['paused'] } };
    },
    drawn: () => (document.querySelector('#rows b') || {}).textContent === '乙' && document.getElementById('badges').textContent.indexOf('已暂停') < 0,
  },
  {
    page: 'screen.html',
    make: () => ({
      whole: screenView({ className: '一班', version: 5, broadcast: '安静' }),
      patch: { version: 6, className: '二班', $drop: ['broadcast'] },
    }),
    drawn: () => / · 二班$/.test(document.getElementById('title').textContent) && document.getElementById('bc').style.display === 'none',
  },
];

for (const p of PAGES) {
  test(`${p.page}: whole views and patches merge into the view the page draws`, async () => {
    const { whole, patch } = p.make();
    const server = await startViewServer({ page: p.page });
    const page = await openPage(browser);
    try {
      const kept = () => page.evaluate(() => window.QintaraKit.view);
      await page.goto(server.base + '/');
      await page.waitForFunction(() => window.QintaraKit);
      // No whole view yet: a patch is ignored.
      server.pushPatch(patch);
      await page.waitForTimeout(400);
      assert.strictEqual(await kept(), null);

      server.push(whole);
      await page.waitForFunction((v) => window.QintaraKit.view && window.QintaraKit.view.version === v, whole.version);
      server.pushPatch(patch);
      const merged = { ...whole, ...patch };
      delete merged.$drop;
      for (const key of patch.$drop) delete merged[key];
      await page.waitForFunction(p.drawn, null, { timeout: 5000 });
      assert.deepStrictEqual(await kept(), merged);

      // A reconnect that brings no whole view: later patches do not touch the view kept.
      server.state.doc = null;
      server.dropStreams();
      for (let i = 0; i < 100 && server.state.streamTokens.length < 2; i++) await page.waitForTimeout(50);
      await page.waitForTimeout(300);
      server.pushPatch({ version: 7, className: '不应出现' });
      await page.waitForTimeout(400);
      assert.deepStrictEqual(await kept(), merged);
      // The next whole view replaces it, and patches apply again.
      server.push({ ...whole, version: 8 });
      server.pushPatch({ version: 9, extra: [1, 2] });
      await page.waitForFunction(() => window.QintaraKit.view && window.QintaraKit.view.version === 9);
      assert.deepStrictEqual(await kept(), { ...whole, version: 9, extra: [1, 2] });
      assert.deepStrictEqual(page.pageErrors, []);
    } finally {
      await page.context().close();
      await server.close();
    }
  });
}

// The student's board comes as its changed rows under "$board", from the
// board version the patch names. The page redraws the rows in the order
// given; a patch that does not start from the board the page holds makes
// the page open its stream anew, whose first message is the whole view.
test('student.html: board and company patches, and a stream opened anew when one does not fit', async () => {
  const me = company({ stage: 1 });
  const row = (id, name, equity) => ({ id, name, mode: 'solo', isAi: false, bankrupt: false, stage: 1, adSpend: 0, equity, score: 50 });
  const board = [row(me.id, me.name, 600), row(me.id + 1, '对手公司', 500)];
  const whole = view({ version: 5, board }, me);
  const server = await startViewServer({ page: 'student.html' });
  const page = await openPage(browser);
  try {
    const kept = () => page.evaluate(() => window.QintaraKit.view);
    await page.goto(server.base + '/');
    await page.waitForFunction(() => window.QintaraKit);
    server.push(whole);
    await page.waitForFunction(() => window.QintaraKit.view && window.QintaraKit.view.version === 5);

    // The rival overtakes: one changed row and the new order.
    const rival = row(me.id + 1, '对手公司', 700);
    server.pushPatch({ version: 6, $board: { from: 1, to: 2, rows: [rival], order: [me.id + 1, me.id] } });
    await page.waitForFunction(() => window.QintaraKit.view.version === 6);
    assert.deepStrictEqual((await kept()).board, [rival, board[0]]);
    assert.ok(!('$board' in (await kept())));
    await page.waitForFunction(() => /1\s+对手公司[\s\S]*700万/.test(document.getElementById('coBoard').innerText));

    // A row changed in place keeps the order.
    const richer = row(me.id, me.name, 650);
    server.pushPatch({ version: 7, $board: { from: 2, to: 3, rows: [richer] } });
    await page.waitForFunction(() => window.QintaraKit.view.version === 7);
    assert.deepStrictEqual((await kept()).board, [rival, richer]);
    await page.waitForFunction(() => document.getElementById('coBoard').innerText.indexOf('650万') >= 0);

    // The company's changed fields set into it, the other fields kept.
    server.pushPatch({ version: 8, $me: { cash: 4321, stage: 2 } });
    await page.waitForFunction(() => window.QintaraKit.view.version === 8);
    assert.deepStrictEqual((await kept()).me, { ...me, cash: 4321, stage: 2 });
    assert.ok(!('$me' in (await kept())));

    // A company patch naming a field the company lacks: the stream is opened anew.
    let streams = server.state.streamTokens.length;
    server.state.doc = { ...whole, version: 10 };
    server.pushPatch({ version: 9, $me: { noSuchField: 1 } });
    await page.waitForFunction(() => window.QintaraKit.view && window.QintaraKit.view.version === 10);
    assert.strictEqual(server.state.streamTokens.length, streams + 1);
    assert.deepStrictEqual(await kept(), server.state.doc);

    // A patch from a board version the page never had: the stream is opened
    // anew and the whole view drawn.
    await page.waitForFunction(() => document.getElementById('coBoard').innerText.indexOf('600万') >= 0);
    streams = server.state.streamTokens.length;
    server.state.doc = { ...whole, version: 13 };
    // After a whole view any version fits; from then on only the next one.
    server.pushPatch({ version: 11, $board: { from: 2, to: 3, rows: [row(me.id, me.name, 1)] } });
    server.pushPatch({ version: 12, $board: { from: 7, to: 8, rows: [row(me.id, me.name, 1)] } });
    await page.waitForFunction(() => window.QintaraKit.view && window.QintaraKit.view.version === 13);
    assert.strictEqual(server.state.streamTokens.length, streams + 1);
    assert.deepStrictEqual(await kept(), server.state.doc);
    await page.waitForFunction(() => document.getElementById('coBoard').innerText.indexOf('600万') >= 0);
    assert.deepStrictEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
    await server.close();
  }
});
