// The classroom screen against the real server on a 1080p projector: the
// broadcast bar, the draft card, the countdown, server text shown as text, and
// the leaderboard of the first 15 of 20 companies with its bar scale.
// Usage: node screen_projector.test.js <path of the qintara binary>
'use strict';

const fs = require('fs');
const { launchBrowser } = require('./lib/browser');
const { startServer, prepareClass, company, firstDocument, checker, shotPath, sleep } = require('./teacher_support');

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
// Equity of companies 1..20 (cash, or a loan for the negative ones): the
// largest is below 100, so the bar scale is 100.
const EQUITY = [80, 50, 30, 20, 2, 9, 8, 7, 6, 5, 4, 3, 12, 1, -10, -20, -30, -40, -45, -50];

async function main() {
  const binary = process.argv[2];
  const t = checker('classroom screen');
  const dataDir = await prepareClass(binary, (game) => {
    game.companies = EQUITY.map((eq, i) => {
      const name = i === 1 ? HOSTILE : `第${i + 1}组`;
      return eq >= 0 ? company(i + 1, name, eq, { fields: { stage: 3 } }) : company(i + 1, name, 0, { loan: -eq, fields: { stage: 3 } });
    });
    game.nextId = 21;
    game.year = 1;
    game.half = 1;
    game.marketPhase = 'draft';
    game.draftOrder = [1, 2, 3, 4, 5, 6, 7];
    game.draftIdx = 1;
    game.timerLabel = '挑单倒计时';
    game.timerEndAt = Math.floor(Date.now() / 1000) + 500;
    game.broadcast = '请各组提交广告 ' + HOSTILE;
    game.broadcastAt = Date.now() * 1e6;
    game.news = ['[第1年] 「第1组」' + HOSTILE];
  });
  const server = await startServer(binary, dataDir);
  let browser = null;
  try {
    if (!(await firstDocument(server.port, 'screen'))) throw new Error('the screen\'s event stream sent no first view');

    browser = await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(server.base + '/screen');
    await page.waitForFunction(() => document.querySelectorAll('.bar-row').length > 0, null, { timeout: 5000 });
    await sleep(600);
    await page.screenshot({ path: shotPath('screen-1920x1080.png') });

    const v = await page.evaluate(() => {
      const rows = Array.prototype.filter.call(document.querySelectorAll('.bar-row'), (r) => r.style.display !== 'none');
      const root = document.documentElement;
      const text = (id) => document.getElementById(id).textContent;
      return {
        title: document.title,
        overflow: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
        lastRowBottom: rows.length ? rows[rows.length - 1].getBoundingClientRect().bottom : 0,
        rows: rows.map((r) => ({ name: r.querySelector('.nm').textContent, width: r.querySelector('.bar').style.width, eq: r.querySelector('.eq').textContent })),
        count: text('boardCount'), bc: text('bc'), phase: text('phase'), cd: text('cd'),
        picker: text('picker'), nextUp: text('nextUp'), progress: text('draftProg'),
        feed: text('feed'), images: document.querySelectorAll('body img').length, pwned: window.__pwned,
      };
    });
    const byName = {};
    v.rows.forEach((r) => { byName[r.name] = r; });
    t.check(v.title === 'Qintara · 教室投影大屏', 'tab title: ' + v.title);
    t.check(!v.overflow && v.lastRowBottom <= 1080, 'the whole screen fits 1920x1080 without scrolling');
    t.check(v.rows.length === 15 && v.count === '20 家在册', `15 bar rows drawn, badge counts 20: ${v.rows.length}, ${v.count}`);
    t.check(v.rows[0].name === '第1组' && v.rows[0].width === '80%' && v.rows[0].eq === '80万', 'top row: ' + JSON.stringify(v.rows[0]));
    t.check(byName[HOSTILE] && byName[HOSTILE].width === '50%', 'scale is 100 when every equity is below it: 50 fills half');
    t.check(byName['第5组'] && byName['第5组'].width === '4%', 'a short bar is held at 4%');
    t.check(v.rows[14].name === '第15组' && v.rows[14].width === '4%' && v.rows[14].eq === '-10万', 'negative equity: 4% bar with its negative value: ' + JSON.stringify(v.rows[14]));
    t.check(v.bc === '教师广播：请各组提交广告 ' + HOSTILE, 'broadcast bar shows the notice as text: ' + v.bc);
    t.check(v.phase === '轮流挑单中', 'phase badge: ' + v.phase);
    // The turn ends 500 s after the view was made; a loaded machine may take
    // a while to draw it, so the countdown is checked for its form and range.
    const left = /^挑单倒计时 (\d+):(\d\d)$/.exec(v.cd);
    t.check(left && Number(left[1]) * 60 + Number(left[2]) <= 500 && Number(left[1]) >= 5, 'countdown: ' + v.cd);
    t.check(v.progress === '第 2 / 7 位' && v.picker === HOSTILE, `draft card: ${v.progress} ${v.picker}`);
    t.check(v.nextUp === '接下来：第3组 → 第4组 → 第5组 → 第6组', 'next four pickers: ' + v.nextUp);
    t.check(v.feed.indexOf('「第1组」' + HOSTILE) >= 0, 'feed shows the news line as text');
    t.check(v.images === 1 && v.pwned === undefined, 'only the QR image is on the page; no markup from server text');
    t.check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  } finally {
    if (browser) await browser.close();
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
    t.finish();
  }
}

main().catch((e) => { console.error('FAIL classroom screen:', e); process.exitCode = 1; });
