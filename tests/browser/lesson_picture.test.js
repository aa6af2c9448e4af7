// The picture of a lesson against the real server: a class of 20 companies
// plays three periods under the simple rules (teacher commands and real
// report submissions, some of them wrong), then
// - the classroom screen shows the equity race at 1920x1080 and 1366x768:
//   eight coloured lines named at their ends, the rest grey, the current
//   period marked, everything inside the window, the hostile company name as
//   text, and no redraw for a change that is not a period's;
// - the console's company detail charts the company's figures per period and
//   lists its report record, and its debrief button opens one tab;
// - the debrief page, emulated for print on A4, fits the page, shows the
//   server's figures, and prints to a PDF.
// Screenshots go to SHOT_DIR (or qintara-page-shots in the temporary folder).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { launchBrowser, openPage, shotPath, shotProblems } = require('./lib/browser');
const { Classroom, sleep } = require('./lib/classroom');
const { startServer, prepareClass, company } = require('./teacher_support');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const HOSTILE = '<b>x</b>';
const COMPANIES = 20;
let dataDir;
let server;
let browser;
let classroom;
let debrief;  // the figures as the server gives them

// The class's own figures differ from company to company: the teacher's cash
// adjustment of company i in period p (the hostile name gets the most).
function adjustment(i, p) { return i === 2 ? 40 + 10 * p : ((i * 37 + p * 11) % 70) - 25; }
// Which report fields company i gets wrong in period p (several at once).
function falsified(i, p) {
  const fields = ['repExp', 'repProfit', 'repCogs', 'repRev', 'repNonOp', 'repAssets'];
  if ((i + p) % 3 === 0) return [];
  return [fields[(i + p) % fields.length]].concat(i % 4 === 0 ? ['repProfit'] : []);
}

// A report submission; the server allows one action per company per 120 ms,
// which a busy machine can make the two submissions of a warned team miss.
async function submit(i, report) {
  for (let tries = 0; ; tries++) {
    const r = await classroom.act('tok' + i, 'submit_report', report);
    if (r.ok || !/操作太快/.test(r.msg) || tries === 4) return r;
    await sleep(200);
  }
}

async function submitReports(period) {
  for (let i = 1; i <= COMPANIES; i++) {
    const good = await classroom.rightReport(i);
    const wrong = Object.assign({}, good);
    falsified(i, period).forEach((k) => { wrong[k] += 1; });
    let r = await submit(i, wrong);
    if (!r.ok && /首违不罚/.test(r.msg)) r = await submit(i, good);
    assert.ok(r.ok || /罚款/.test(r.msg), `company ${i}, period ${period}: ${r.msg}`);
  }
}

test.before(async () => {
  dataDir = await prepareClass(binary, (game) => {
    game.companies = [];
    for (let i = 1; i <= COMPANIES; i++) game.companies.push(company(i, i === 2 ? HOSTILE : `第${i}组`, 100));
    game.nextId = COMPANIES + 1;
  });
  server = await startServer(binary, dataDir);
  classroom = new Classroom(server.base);
  for (let p = 1; p <= 3; p++) {
    await classroom.command({ cmd: 'next_period', force: true });
    for (let i = 1; i <= COMPANIES; i++) {
      if (adjustment(i, p)) await classroom.command({ cmd: 'adjust_cash', compId: i, n: adjustment(i, p), reason: '课堂表现加分' });
    }
    await classroom.command({ cmd: 'start_market', force: true });
    await classroom.command({ cmd: 'force_bidding' });
    await classroom.command({ cmd: 'settle_market' });
    await submitReports(p);
  }
  debrief = await (await fetch(server.base + '/api/teacher/debrief')).json();
  browser = await launchBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
});

// What the race on the screen shows, measured in the page.
function readRace(page) {
  return page.evaluate(() => {
    const host = document.getElementById('race');
    const svg = host.querySelector('svg');
    if (!svg) return null;
    const box = host.getBoundingClientRect();
    const root = document.documentElement;
    const outside = Array.prototype.filter.call(svg.querySelectorAll('text, path, circle'), (el) => {
      const r = el.getBoundingClientRect();
      return r.left < box.left - 1 || r.right > box.right + 1 || r.top < box.top - 1 || r.bottom > box.bottom + 1;
    }).map((el) => el.textContent || el.nodeName);
    const coloured = Array.prototype.filter.call(svg.querySelectorAll('text[font-weight="bold"]'), (t) => t.textContent !== '本期');
    return {
      shown: document.getElementById('raceCard').style.display !== 'none',
      window: root.scrollWidth <= root.clientWidth && root.scrollHeight <= root.clientHeight,
      size: [Math.round(box.width), Math.round(box.height)],
      names: coloured.map((t) => t.textContent),
      colours: coloured.map((t) => t.getAttribute('fill')),
      grey: svg.querySelectorAll('path[stroke="#64748b"]').length,
      band: !!svg.querySelector('rect') && Array.prototype.some.call(svg.querySelectorAll('text'), (t) => t.textContent === '本期'),
      axis: Array.prototype.map.call(svg.querySelectorAll('text[text-anchor="middle"]'), (t) => t.textContent),
      outside,
      bad: /undefined|NaN/.test(svg.outerHTML) || /undefined|NaN/.test(document.body.innerText),
      markup: document.querySelectorAll('#race b, #board b').length,
    };
  });
}

test('the screen shows the equity race at 1920x1080 and at 1366x768', async () => {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.base + '/screen');
  await page.waitForFunction(() => !!document.querySelector('#race svg'), null, { timeout: 5000 });
  const names = {};
  debrief.ranking.forEach((r) => { names[r.id] = r.name; });
  const leaders = debrief.race.series.slice(0, 8).map((s) => names[s.id]);
  for (const [width, height] of [[1920, 1080], [1366, 768]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction((w) => {
      const svg = document.querySelector('#race svg');
      return svg && Math.abs(Number(svg.getAttribute('width')) - document.getElementById('race').clientWidth) < 1 && w;
    }, width);
    await sleep(300);
    await page.screenshot({ path: shotPath(`screen-race-${width}x${height}.png`) });
    const v = await readRace(page);
    const at = `${width}x${height}`;
    assert.ok(v && v.shown, `${at}: the race is shown after the period has closed`);
    assert.ok(v.window, `${at}: the screen fits its window`);
    assert.deepStrictEqual(v.outside, [], `${at}: every line and label stays inside the chart`);
    assert.deepStrictEqual(v.names.slice().sort(), leaders.slice().sort(), `${at}: the eight leaders are named at their line ends`);
    assert.ok(v.names.indexOf(HOSTILE) >= 0 && v.markup === 0, `${at}: the name ${HOSTILE} is shown as text`);
    assert.strictEqual(new Set(v.colours).size, 8, `${at}: eight distinct colours`);
    assert.strictEqual(v.grey, COMPANIES - 8, `${at}: the other companies as grey lines`);
    assert.ok(v.band, `${at}: the current period is marked`);
    assert.deepStrictEqual(v.axis.filter((t) => /^第\d年$/.test(t)), ['第1年', '第2年', '第3年'], `${at}: the periods played`);
    assert.ok(!v.bad, `${at}: no "undefined" or "NaN"`);
  }

  // A pause is not a period's close: the chart drawn stays as it is.
  await page.evaluate(() => { document.querySelector('#race svg').setAttribute('data-kept', '1'); });
  await classroom.command({ cmd: 'pause' });
  await page.waitForFunction(() => document.getElementById('phase').textContent === '全班已暂停');
  await classroom.command({ cmd: 'pause' });
  await page.waitForFunction(() => document.getElementById('phase').textContent !== '全班已暂停');
  assert.strictEqual(await page.evaluate(() => document.querySelector('#race svg').getAttribute('data-kept')), '1', 'no redraw for a pause');

  // The teacher holds the screen on the live feed, then lets the phase choose again.
  await classroom.command({ cmd: 'set_screen_view', text: 'board' });
  await page.waitForFunction(() => document.getElementById('raceCard').style.display === 'none' &&
    document.getElementById('feedCard').style.display !== 'none');
  await classroom.command({ cmd: 'set_screen_view', text: '' });
  await page.waitForFunction(() => document.getElementById('raceCard').style.display !== 'none');
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the company detail charts the figures per period and lists the report record', async () => {
  const desk = await openPage(browser);
  await desk.goto(server.base + '/teacher');
  await desk.waitForFunction(() => document.querySelectorAll('#rows tr').length >= 20);
  await desk.locator('#rows tr', { hasText: HOSTILE }).locator('button', { hasText: '详情' }).click();
  await desk.waitForFunction(() => document.querySelectorAll('#detailBody .trend svg').length === 4);
  const v = await desk.evaluate(() => ({
    captions: Array.prototype.map.call(document.querySelectorAll('#detailBody .trend .cap'), (e) => e.textContent),
    points: Array.prototype.map.call(document.querySelectorAll('#detailBody .trend svg'), (s) => s.querySelectorAll('circle').length),
    items: Array.prototype.map.call(document.querySelectorAll('#detailBody table.items tbody tr td:first-child'), (e) => e.textContent),
    title: document.querySelector('#detailBody h2').textContent,
    bad: /undefined|NaN/.test(document.getElementById('detailBody').innerHTML),
  }));
  assert.deepStrictEqual(v.captions, ['净资产', '现金', '营业收入', '净利润']);
  assert.deepStrictEqual(v.points, [3, 3, 3, 3], 'one point per period played');
  assert.deepStrictEqual(v.items, ['营业收入', '营业成本', '期间费用', '营业外及处置净额', '税后净利润', '总资产', '总负债', '所有者权益']);
  assert.ok(v.title.indexOf(HOSTILE) === 0, v.title);
  assert.ok(!v.bad);
  assert.deepStrictEqual(await shotProblems(desk, 'teacher-detail-trends'), []);

  // The console's button opens the debrief in one tab, however often it is clicked.
  await desk.locator('#dlgDetail button[data-close]').click();
  const before = desk.context().pages().length;
  const [debriefTab] = await Promise.all([desk.waitForEvent('popup'), desk.locator('#openDebrief').click()]);
  await debriefTab.waitForLoadState();
  await desk.locator('#openDebrief').click();
  await sleep(800);
  assert.match(debriefTab.url(), /\/teacher\/debrief$/);
  assert.strictEqual(desk.context().pages().length, before + 1, 'a second click opens no second tab');
  await debriefTab.close();
  await desk.close();
});

test('the debrief page prints on A4 with the server figures', async () => {
  const page = await openPage(browser);
  await page.setViewportSize({ width: 794, height: 1123 });
  await page.emulateMedia({ media: 'print' });
  await page.goto(server.base + '/teacher/debrief');
  await page.waitForFunction(() => document.body.getAttribute('data-ready') === '1');
  assert.deepStrictEqual(await shotProblems(page, 'debrief-a4-print'), []);
  const v = await page.evaluate(() => ({
    title: document.getElementById('title').textContent,
    ranking: Array.prototype.map.call(document.querySelectorAll('#ranking tr'), (tr) =>
      Array.prototype.map.call(tr.children, (td) => td.textContent)),
    sentences: Array.prototype.map.call(document.querySelectorAll('#sentences li'), (li) => li.textContent),
    items: Array.prototype.map.call(document.querySelectorAll('#items .txt'), (e) => e.textContent),
    averages: Array.prototype.map.call(document.querySelectorAll('#averages tr'), (tr) => tr.children[2].textContent),
    toolbar: window.getComputedStyle(document.querySelector('.toolbar')).display,
    race: document.querySelectorAll('#race svg path').length,
    markup: document.querySelectorAll('#ranking b, #sentences b').length,
  }));
  assert.strictEqual(v.title, '课堂复盘 · ' + debrief.className);
  assert.strictEqual(v.ranking.length, COMPANIES);
  debrief.ranking.forEach((r, i) => {
    assert.deepStrictEqual(v.ranking[i].slice(0, 4), [String(r.rank), r.name, String(r.score), String(r.equity)], `rank ${i + 1}`);
  });
  assert.ok(v.ranking.some((row) => row[1] === HOSTILE) && v.markup === 0, 'the name is shown as text');
  assert.ok(v.sentences.length >= 2 && v.sentences.length <= 3, v.sentences.join(' / '));
  assert.deepStrictEqual(v.sentences, debrief.sentences);
  assert.ok(debrief.items.length > 0 && v.items.length === debrief.items.length);
  assert.strictEqual(v.items[0], `${debrief.items[0].name}：${debrief.items[0].pct}% 的报表填错（${debrief.items[0].checked} 份中 ${debrief.items[0].wrong} 份）`);
  assert.deepStrictEqual(v.averages, debrief.periods.map((p) => String(p.avgRevenue)));
  assert.strictEqual(v.toolbar, 'none', 'the print button is not printed');
  assert.strictEqual(v.race, COMPANIES, 'one line per company in the printed race');
  const pdf = await page.pdf({ format: 'A4', path: shotPath('debrief.pdf') });
  assert.ok(pdf.length > 10000 && pdf.slice(0, 5).toString() === '%PDF-', 'the page prints to a PDF');
  await page.close();
});
