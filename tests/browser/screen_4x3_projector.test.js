// The classroom screen on a 1024x768 projector against the real server, with
// the equity race shown after a period's close: the ranking beside the race
// keeps bars of readable width (106万 and 94万 tell apart at a glance),
// names of up to eight characters whole, and both headings on one line; the
// race stays inside its chart and the whole screen inside the window.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { launchBrowser, shotPath } = require('./lib/browser');
const { startServer, prepareClass, company } = require('./teacher_support');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const LONG = '星火精密智能制造科技有限公司';  // 14 characters: may be cut with an ellipsis
// Name and equity at the close of the third year, highest first.
const COMPANIES = [['东方红星机械制造', 106], ['AI竞品企业07', 94], [LONG, 90], ['远航科技', 81], ['第5组', 77],
  ['青松智造', 70], ['北辰精工有限公司', 64], ['第8组', 58], ['第9组', 51], ['第10组', 45], ['第11组', 40],
  ['第12组', 33], ['第13组', 25], ['第14组', 12], ['第15组', 6]];
// The smallest bar track that still shows a difference of a tenth of the scale
// at a glance from the back of the room (a tenth of it is 12 px).
const MIN_TRACK = 120;
let dataDir;
let server;
let browser;

test.before(async () => {
  dataDir = await prepareClass(binary, (game) => {
    game.companies = COMPANIES.map(([name, equity], i) => {
      const history = [1, 2, 3].map((year) => {
        const eq = Math.round(100 + (equity - 100) * year / 3);
        return { label: `第${year}年`, year, half: 1, cash: eq, totalAssets: eq, totalLiab: 0, equity: eq, revenue: 0, netProfit: 0 };
      });
      return company(i + 1, name, equity, { fields: { stage: 5, paidInCapital: 100, retained: equity - 100, history } });
    });
    game.nextId = COMPANIES.length + 1;
    game.year = 3;
    game.half = 1;
    game.marketPhase = 'closed';
  });
  server = await startServer(binary, dataDir);
  browser = await launchBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
});

test('at 1024x768 the ranking beside the race stays readable', async () => {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.base + '/screen');
  await page.waitForFunction((n) => !!document.querySelector('#race svg') &&
    document.querySelectorAll('.bar-row').length === n, COMPANIES.length, { timeout: 10000 });
  // The bars grow into their widths over 0.35 s.
  await page.waitForFunction(() => Array.prototype.every.call(document.querySelectorAll('.bar-row .bar'),
    (b) => Math.abs(b.getBoundingClientRect().width / b.parentNode.getBoundingClientRect().width * 100 - parseFloat(b.style.width)) < 0.5));
  await page.screenshot({ path: shotPath('screen-race-1024x768.png') });

  const v = await page.evaluate(() => {
    const root = document.documentElement;
    const oneLine = (el) => el.getBoundingClientRect().height < 1.8 * parseFloat(getComputedStyle(el).fontSize);
    const race = document.getElementById('race'), box = race.getBoundingClientRect();
    const outside = Array.prototype.filter.call(race.querySelectorAll('svg text, svg path, svg circle'), (el) => {
      const r = el.getBoundingClientRect();
      return r.left < box.left - 1 || r.right > box.right + 1 || r.top < box.top - 1 || r.bottom > box.bottom + 1;
    }).map((el) => el.textContent || el.nodeName);
    return {
      fits: root.scrollWidth <= root.clientWidth && root.scrollHeight <= root.clientHeight,
      raceShown: document.getElementById('raceCard').style.display !== 'none',
      raceWidth: Math.round(box.width),
      outside,
      headings: Array.prototype.map.call(document.querySelectorAll('.card h2'), (h) => ({ text: h.textContent, oneLine: oneLine(h),
        shown: h.getBoundingClientRect().height > 0 })).filter((h) => h.shown),
      rows: Array.prototype.map.call(document.querySelectorAll('.bar-row'), (row) => {
        const nm = row.querySelector('.nm');
        return { name: nm.textContent, whole: nm.scrollWidth <= nm.clientWidth, eq: row.querySelector('.eq').textContent,
          track: Math.round(row.querySelector('.track').getBoundingClientRect().width),
          bar: row.querySelector('.bar').getBoundingClientRect().width,
          bottom: row.getBoundingClientRect().bottom };
      }),
    };
  });
  assert.ok(v.fits, 'the screen fits 1024x768');
  assert.ok(v.raceShown, 'the race shows after the close');
  assert.deepStrictEqual(v.outside, [], 'every line and label stays inside the race chart');
  for (const h of v.headings) assert.ok(h.oneLine, `heading on one line: ${h.text}`);
  assert.strictEqual(v.headings.length, 2);
  for (const r of v.rows) {
    assert.ok(r.track >= MIN_TRACK, `${r.name}: bar track ${r.track} px`);
    if (Array.from(r.name).length <= 8) assert.ok(r.whole, `${r.name} is shown whole`);
    assert.ok(r.bottom <= 768, `${r.name} inside the window`);
  }
  const [first, second] = v.rows;
  assert.deepStrictEqual([first.eq, second.eq], ['106万', '94万']);
  assert.ok(first.bar - second.bar >= 12, `106万 and 94万 differ by ${Math.round(first.bar - second.bar)} px`);
  assert.ok(v.raceWidth >= 400, `the race keeps ${v.raceWidth} px`);
  assert.deepStrictEqual(errors, []);
  await page.close();
});
