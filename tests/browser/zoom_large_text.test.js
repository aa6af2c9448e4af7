// The pages at 200 % zoom (a 1280 px screen zoomed twice: a 640 px wide
// window at device scale 2) and with the browser's default font size raised
// from 16 to 24 px: the text follows the larger size, the page gets no
// horizontal scroll bar, and no control is cut off or pushed out of the
// window. The student page is drawn from views a stand-in server pushes (the
// registration hall and the busiest stage panels); the console comes from
// the real server. (The classroom screen is sized from the projector's width
// and is not read at a desk.) Screenshots go to SHOT_DIR.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { launchBrowser, launchWithFontSize, shotPath } = require('./lib/browser');
const { startViewServer } = require('./lib/view_server');
const { captureViews, company, view } = require('./lib/views');
const { startServer, prepareClass, company: storedCompany } = require('./teacher_support');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const LARGE = 24;  // px, the browser's default font size raised
const WINDOW = { viewport: { width: 640, height: 900 }, deviceScaleFactor: 2 };
let browser;
let largeText;  // a browser whose default font size is LARGE
let stand;

test.before(async () => {
  await captureViews();
  browser = await launchBrowser();
  largeText = await launchWithFontSize(LARGE, WINDOW);
  stand = await startViewServer();
  stand.state.replies['/api/seats'] = { ok: true, msg: '', companies: [{ id: 1, name: '星火制造有限公司', seats: ['CEO'] }] };
});
test.after(async () => {
  if (browser) await browser.close();
  if (largeText) await largeText.close();
  if (stand) await stand.close();
});

// A 640 px window at device scale 2; with `large`, in the browser whose
// default font size is 24 px.
async function zoomedPage(large) {
  const context = large ? largeText.context : await browser.newContext(WINDOW);
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (e) => page.pageErrors.push(String(e)));
  return page;
}

// What a person would object to on the page as drawn: a page wider than the
// window, a control whose text is cut off or that reaches past the window
// (a wide data table may scroll sideways inside a region of its own).
function layoutProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const root = document.documentElement, width = root.clientWidth;
    if (root.scrollWidth > width) problems.push(`the page is ${root.scrollWidth} px wide in a ${width} px window`);
    const controls = document.querySelectorAll('button, input, select, textarea, a, label, summary, .badge, th, td');
    Array.prototype.forEach.call(controls, (el) => {
      const r = el.getBoundingClientRect();
      // Hidden for screen readers only, or a skip link that shows when it takes the focus.
      if (!r.width || !r.height || el.closest('.sr-only, [aria-hidden="true"], .skip')) return;
      const name = `${el.nodeName.toLowerCase()}${el.id ? '#' + el.id : ''} "${(el.textContent || el.value || '').trim().slice(0, 24)}"`;
      if ((r.right > width + 1 || r.left < -1) && !el.closest('.tablewrap')) problems.push(`${name} reaches past the window (${Math.round(r.left)}..${Math.round(r.right)})`);
      const cut = el.nodeName === 'INPUT' || el.nodeName === 'SELECT' ? el.scrollWidth > el.clientWidth + 2 : el.scrollWidth > el.clientWidth + 2 && getComputedStyle(el).overflow !== 'visible';
      if (cut) problems.push(`${name} is cut off (${el.scrollWidth} > ${el.clientWidth})`);
    });
    return problems;
  });
}

async function closePage(page, large) {
  if (large) await page.close();
  else await page.context().close();
}

async function check(page, what, large) {
  await page.screenshot({ path: shotPath(`zoom-${what.replace(/[^a-z0-9]+/gi, '-')}${large ? '-large' : ''}.png`), fullPage: true });
  const size = await page.evaluate(() => parseFloat(getComputedStyle(document.body).fontSize));
  if (large) assert.ok(size >= 18, `${what}: the text follows the larger default size (${size} px)`);
  assert.deepStrictEqual(await layoutProblems(page), [], `${what}${large ? ', large text' : ''}`);
  assert.deepStrictEqual(page.pageErrors, []);
}

const CONTRACTS = [
  { id: 1, product: 'P1', market: 'regional', qty: 2, price: 6, arPeriods: 2, needIso: 'ISO14000', takenBy: 0, takenStr: '' },
  { id: 2, product: 'P4', market: 'intl', qty: 3, price: 40, arPeriods: 1, needIso: 'ISO9000', takenBy: 3, takenStr: '一个名字很长的对手公司' },
];
// The documents are drawn once the real server's views are captured.
const STUDENT_VIEWS = [
  ['student registration', () => view({}, null)],
  ['student stage 2', () => view({}, company({ stage: 2, lines: [
    { id: 1, kind: 'manual', origCost: 15, residualVal: 3, lifeYears: 5, accumDeprec: 3, installLeft: 0 },
    { id: 2, kind: 'auto', origCost: 50, residualVal: 10, lifeYears: 8, accumDeprec: 0, installLeft: 2 }] }, 'classic'), 'classic')],
  ['student draft', () => view({ marketPhase: 'draft', draftOrder: [1], draftIdx: 0, contracts: CONTRACTS,
    timerLabel: '挑单倒计时', timerEndAt: Math.floor(Date.now() / 1000) + 90 }, company({ stage: 3, adLocked: true, draftTurnSec: 120 }, 'classic'), 'classic')],
  ['student bidding', () => view({ marketPhase: 'bidding' }, company({ stage: 3, adLocked: true }, 'classic'), 'classic')],
  ['student report', () => view({ half: 4, marketPhase: 'closed' }, company({ stage: 4 }, 'classic'), 'classic')],
];

for (const large of [false, true]) {
  for (const [what, draw] of STUDENT_VIEWS) {
    test(`${what} at 200 %${large ? ' with large text' : ''}`, async () => {
      const doc = draw();
      stand.state.doc = doc;
      const page = await zoomedPage(large);
      await page.goto(stand.base + '/');
      await page.evaluate((token) => { if (token) localStorage.setItem('erp_token', token); else localStorage.removeItem('erp_token'); }, doc.me ? 'tok' : '');
      await page.reload();
      await page.waitForSelector(doc.me ? '#coPanel h3' : '#regView', { state: 'visible' });
      if (!doc.me) {
        await page.locator('button', { hasText: '换电脑重登' }).click();
        await page.waitForFunction(() => document.querySelectorAll('#relogin_company option').length === 2);
      }
      await check(page, what, large);
      await closePage(page, large);
    });
  }
}

test('the console at 200 %, with and without large text', async (t) => {
  if (!binary) return t.skip('no qintara binary given');
  const dataDir = await prepareClass(binary, (game) => {
    game.companies = [1, 2, 3].map((i) => storedCompany(i, `第${i}组创业科技有限公司`, 100));
    game.nextId = 4;
  });
  const server = await startServer(binary, dataDir);
  try {
    for (const large of [false, true]) {
      const desk = await zoomedPage(large);
      await desk.goto(server.base + '/teacher');
      await desk.waitForFunction(() => document.querySelectorAll('#rows tr').length === 3);
      await check(desk, 'console', large);
      await desk.locator('#rows button', { hasText: '挑单时间' }).first().click();
      await desk.waitForSelector('#dlgDraftTime', { state: 'visible' });
      await check(desk, 'console draft time', large);
      await closePage(desk, large);
    }
  } finally {
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});
