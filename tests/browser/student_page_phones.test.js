// The student page on phones 320 to 414 px wide, against the real server: a
// group company with names as long as the forms take plays the classic rules
// through a year and into a bankruptcy, and in every state of the page with
// forms or tables (the four registration forms; stages 0 to 5 with the loans,
// lines, contract draft, free bidding and the year-end report; the bankrupt
// and the waiting company; the rules handbook and the statements) no element
// reaches past the window and the page does not scroll sideways.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, maybeShot } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
const WIDTHS = [320, 360, 375, 414];
const COMPANY = '星火精密智能制造科技有限公司';  // 14 characters, the form's limit
let server;
let browser;
let classroom;

test.before(async () => {
  server = await startServer(binary);
  browser = await launchBrowser();
  classroom = new Classroom(server.base);
  await classroom.command({ cmd: 'switch_preset', preset: 'classic' });
  await classroom.command({ cmd: 'set_group_mode', groupMode: 'mixed' });
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// Everything drawn that reaches past the window's left or right edge, and how
// far the page scrolls sideways, at each phone width.
async function overflowAtPhoneWidths(page, state) {
  const found = [];
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 740 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await maybeShot(page, `phone-${width}-${state}`);
    const v = await page.evaluate(() => {
      const root = document.documentElement, right = root.clientWidth;
      const wide = [];
      Array.prototype.forEach.call(document.querySelectorAll('body *'), (el) => {
        const r = el.getBoundingClientRect();
        if (r.width === 0 && r.height === 0) return;
        // Text for screen readers only, and the skip link until it takes the focus, sit off screen on purpose.
        if (el.closest('.sr-only, .skip')) return;
        if (r.left < -0.5 || r.right > right + 0.5) {
          wide.push(`${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${el.className ? '.' + String(el.className).replace(/ /g, '.') : ''}` +
            ` [${Math.round(r.left)}, ${Math.round(r.right)}]`);
        }
      });
      return { scroll: root.scrollWidth - right, wide: wide.slice(0, 6) };
    });
    if (v.scroll > 0 || v.wide.length) found.push(`${width} px: scrolls ${v.scroll} px; ${v.wide.join('; ')}`);
  }
  return found;
}

async function expectFits(page, state) {
  assert.deepStrictEqual(await overflowAtPhoneWidths(page, state), [], state);
  assert.deepStrictEqual(page.pageErrors, [], state);
}

// Waits until the page shows the panel whose heading starts with `heading`.
function panel(page, heading) {
  return page.waitForFunction((h) => {
    const el = document.querySelector('#coPanel h3');
    return el && el.textContent.indexOf(h) === 0;
  }, heading, { timeout: 20000 });
}

// Opens a pop-up, checks it fits and returns its text.
async function inDialog(page, button, state) {
  await page.locator('button', { hasText: button }).click();
  await page.waitForFunction(() => document.getElementById('modal').style.display !== 'none');
  await expectFits(page, state);
  const shown = await page.locator('#modalBody').innerText();
  await page.locator('#modal button', { hasText: '关闭' }).click();
  return shown;
}

test('the registration forms fit phones', async () => {
  const page = await openPage(browser);
  await page.goto(server.base + '/');
  await page.waitForSelector('#regView', { state: 'visible' });
  for (const tab of ['solo', 'trio', 'join', 'relogin']) {
    await page.locator(`[data-tab="${tab}"]`).click();
    await page.waitForSelector(`#form_${tab}`, { state: 'visible' });
    await expectFits(page, `registration: ${tab}`);
  }
  await page.close();
});

test('every stage of a group company fits phones, with its tables and pop-ups', async () => {
  const founder = await classroom.register({ action: 'create_trio', studentId: '2026010199', personName: '欧阳诸葛慕容司马',
    role: 'CEO', compName: COMPANY, motto: '以精工立足，以诚信致远，做受人尊敬的百年企业，行稳致远！' });
  assert.strictEqual(founder.ok, true, founder.msg);
  const member = await classroom.register({ action: 'join_trio', inviteCode: founder.inviteCode, studentId: '2026010200',
    personName: '上官东方长孙端木', role: 'CFO', pin: '' });
  assert.strictEqual(member.ok, true, member.msg);
  await classroom.command({ cmd: 'add_ai', n: 3 });
  const id = (await classroom.companies()).find((c) => c.name === COMPANY).id;
  const ok = async (action, fields) => {
    const r = await classroom.act(founder.token, action, fields);
    assert.strictEqual(r.ok, true, `${action}: ${r.msg}`);
  };

  const page = await openPage(browser);
  await page.context().addInitScript((t) => localStorage.setItem('erp_token', t), member.token);
  await page.goto(server.base + '/');
  await panel(page, '筹备期');
  await expectFits(page, 'stage 0');

  await classroom.command({ cmd: 'next_period' });
  await ok('borrow_short', { n: 20 });
  await ok('borrow_long', { n: 30, term: 3 });
  await panel(page, '第 1 阶段');
  await page.waitForFunction(() => document.querySelectorAll('#coPanel table tr').length >= 3);
  await expectFits(page, 'stage 1 with loans');
  await inDialog(page, '规则手册', 'rules handbook');
  await inDialog(page, '财务三表与指标', 'statements');

  await ok('finish_stage1');
  await ok('buy_raw', { strParam: 'R1', n: 4 });
  await ok('build_line', { strParam: 'semi' });
  await ok('invest_market', { strParam: 'regional' });
  await panel(page, '第 2 阶段');
  await expectFits(page, 'stage 2 with lines and market development');

  await ok('finish_stage2');
  await ok('lock_ad', { n: 5 });
  await panel(page, '第 3 阶段');
  await expectFits(page, 'stage 3 before the market');
  await classroom.command({ cmd: 'start_market', force: true });
  await page.waitForFunction(() => !!document.querySelector('#coPanel .turn'));
  await expectFits(page, 'stage 3 contract draft');
  await classroom.command({ cmd: 'force_bidding' });
  await page.waitForSelector('#f_qP4');
  await expectFits(page, 'stage 3 free bidding');
  await classroom.command({ cmd: 'settle_market' });
  await panel(page, '第 4 阶段');
  await expectFits(page, 'stage 4 report');
  await ok('submit_report', await classroom.rightReport(id));
  await panel(page, '本期经营已完结');
  await expectFits(page, 'stage 5');
  await inDialog(page, '财务三表与指标', 'statements with history');

  // On to the fourth quarter, whose report adds the balance sheet.
  for (let quarter = 2; quarter <= 4; quarter++) {
    await classroom.command({ cmd: 'next_period', force: true });
    await classroom.command({ cmd: 'start_market', force: true });
    await classroom.command({ cmd: 'force_bidding' });
    await classroom.command({ cmd: 'settle_market' });
  }
  await page.waitForSelector('#f_repAssets');
  await expectFits(page, 'stage 4 year-end report with the balance sheet');

  await classroom.command({ cmd: 'next_period', force: true });
  await classroom.command({ cmd: 'adjust_cash', compId: id, n: -500, reason: '挪用资金追缴' });
  await classroom.command({ cmd: 'start_market', force: true });
  await classroom.command({ cmd: 'force_bidding' });
  await classroom.command({ cmd: 'settle_market' });
  await page.waitForFunction(() => /破产保护/.test(document.getElementById('coBanners').textContent));
  await expectFits(page, 'bankrupt');
  await classroom.command({ cmd: 'next_period', force: true });
  await panel(page, '等待下一期开始');
  await expectFits(page, 'waiting for the next period');
  const statements = await inDialog(page, '财务三表与指标', 'statements of the waiting company');
  assert.ok(statements.includes('等待下一期开始：本公司未参加本期经营'), statements);
  await page.close();
});
