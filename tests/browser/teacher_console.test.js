// The teacher console against the real server: layout on a 1366x768 laptop
// with 20 companies, server text shown as text, the primary flow button with
// the console token, the consent question, and selections kept across redraws.
// Usage: node teacher_console.test.js <path of the qintara binary>
'use strict';

const fs = require('fs');
const { launchBrowser } = require('./lib/browser');
const { startServer, prepareClass, company, firstDocument, checker, shotPath, sleep } = require('./teacher_support');

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
const ENTITY = 'A&amp;B公司';

async function main() {
  const binary = process.argv[2];
  const t = checker('teacher console');
  const dataDir = await prepareClass(binary, (game) => {
    game.companies = [];
    for (let i = 1; i <= 20; i++) {
      const name = i === 3 ? HOSTILE : i === 4 ? ENTITY : `第${i}组创业科技有限公司`;
      game.companies.push(company(i, name, 100));
    }
    game.nextId = 21;
    game.timerLabel = '课堂倒计时';
    game.timerEndAt = Math.floor(Date.now() / 1000) + 290;
  });
  const server = await startServer(binary, dataDir);
  let browser = null;
  try {
    const doc = await firstDocument(server.port, 'teacher');
    if (!doc) throw new Error('the console\'s event stream sent no first view');

    browser = await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const dialogs = [];
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    const commands = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/api/teacher')) commands.push({ token: r.headers()['x-csrf-token'], body: JSON.parse(r.postData() || '{}') });
    });

    await page.goto(server.base + '/teacher');
    await page.waitForFunction(() => document.querySelectorAll('#rows tr').length === 20, null, { timeout: 5000 });
    await sleep(300);
    await page.screenshot({ path: shotPath('teacher-1366x768.png'), fullPage: true });

    const view = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth,
      names: Array.prototype.map.call(document.querySelectorAll('#rows tr td:nth-child(2) b'), (b) => b.textContent),
      images: document.querySelectorAll('#rows img, #bcTarget img').length,
      targets: Array.prototype.map.call(document.querySelectorAll('#bcTarget option'), (o) => o.textContent),
      pwned: window.__pwned,
      countdown: document.getElementById('cd').textContent,
      countdownShown: document.getElementById('cd').style.display !== 'none',
      flow: document.getElementById('flow').textContent,
    }));
    t.check(view.scrollWidth <= view.clientWidth, `no horizontal scroll at 1366 px (page is ${view.scrollWidth} px wide)`);
    t.check(view.names[2] === HOSTILE && view.names[3] === ENTITY, 'company names are shown as the exact text: ' + JSON.stringify(view.names.slice(2, 4)));
    t.check(view.targets.indexOf('仅发给：' + HOSTILE) >= 0, 'broadcast target lists the name as text');
    t.check(view.images === 0 && view.pwned === undefined, 'no markup from a company name reaches the page');
    t.check(view.countdownShown && /^课堂倒计时 4:\d\d$/.test(view.countdown), 'countdown badge reads label and m:ss: ' + view.countdown);
    t.check(view.flow === '▶ 开启第 1 期', 'flow button caption before the first period: ' + view.flow);

    // Keep a broadcast target chosen, then press the flow button.
    await page.selectOption('#bcTarget', '3');
    const [response] = await Promise.all([
      page.waitForResponse((r) => r.url().endsWith('/api/teacher')),
      page.click('#flow'),
    ]);
    const sent = commands[0] || {};
    t.check(sent.body && sent.body.cmd === 'next_period' && sent.body.force === false, 'flow button sends next_period without force: ' + JSON.stringify(sent.body));
    t.check(sent.token === doc.csrf && /^[0-9a-f]{32}$/.test(sent.token || ''), 'the command carries the console token of the teacher document');

    t.check(response.status() === 200, 'the command route answers: ' + response.status());
    const reply = await response.json();
    t.check(reply.ok === true, 'next_period is accepted with the page token: ' + reply.msg);
    await page.waitForFunction(() => document.getElementById('flow').textContent === '▶ 开启市场（轮流挑单）', null, { timeout: 5000 })
      .catch(() => t.check(false, 'flow button follows the class into the idle market'));
    t.check(await page.inputValue('#bcTarget') === '3', 'the broadcast target survives the redraw');

    // Every company is still in stage 1: the server asks, the teacher says no.
    commands.length = 0;
    await page.click('#flow');
    for (let i = 0; i < 50 && dialogs.length === 0; i++) await sleep(100);
    await sleep(500);
    t.check(dialogs.length === 1 && /^仍有 20 家企业停留在阶段1\/2（/.test(dialogs[0]), 'start_market shows the server question: ' + dialogs[0]);
    t.check(commands.length === 1 && commands[0].body.cmd === 'start_market' && commands[0].body.force === false,
      'answering no sends nothing more: ' + JSON.stringify(commands.map((c) => c.body)));

    // Alt+P pauses the class from anywhere on the page.
    commands.length = 0;
    await page.keyboard.press('Alt+p');
    await page.waitForFunction(() => document.getElementById('badges').textContent.indexOf('已暂停') >= 0, null, { timeout: 5000 })
      .catch(() => t.check(false, 'the paused badge appears after Alt+P'));
    t.check(commands.length === 1 && commands[0].body.cmd === 'pause', 'Alt+P sends pause: ' + JSON.stringify(commands.map((c) => c.body)));

    // The detail dialog of the company with the hostile name.
    await page.click('button[data-act="detail"][data-id="3"]');
    await page.waitForFunction(() => document.querySelector('#detailBody h2'), null, { timeout: 5000 })
      .catch(() => t.check(false, 'the detail dialog shows the company'));
    const detail = await page.evaluate(() => ({
      title: (document.querySelector('#detailBody h2') || {}).textContent,
      images: document.querySelectorAll('#detailBody img').length,
    }));
    t.check((detail.title || '').indexOf(HOSTILE + '（综合分 ') === 0 && detail.images === 0, 'detail title shows the name as text: ' + detail.title);
    await page.mouse.click(5, 760);
    t.check(await page.$eval('#dlgDetail', (e) => e.style.display === 'none'), 'a click on the dimmed background closes the dialog');
    t.check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  } finally {
    if (browser) await browser.close();
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
    t.finish();
  }
}

main().catch((e) => { console.error('FAIL teacher console:', e); process.exitCode = 1; });
