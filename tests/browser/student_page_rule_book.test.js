// The student page holds no rule number of its own: every price, cost, fee,
// fine, term and list of products and markets it shows is the one its server
// sends. A class whose teacher changed the rules is played on the real server
// and the page shows the changed numbers at every stage; the numbers that no
// teacher edits (fees, fines, penalties, suggested prices, market terms) are
// changed in the rule book of a real view, and the page follows them too.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, openPage, maybeShot } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom, firstDocument } = require('./lib/classroom');
const { startViewServer } = require('./lib/view_server');
const { captureViews, company, view } = require('./lib/views');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let browser;
test.before(async () => {
  await captureViews();
  browser = await launchBrowser();
});
test.after(async () => { if (browser) await browser.close(); });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000 });
const panelText = (page) => page.locator('#coPanel').innerText();
const buttonTexts = (page, cmd) => page.locator(`#coPanel button[data-cmd="${cmd}"]`).allInnerTexts();

// The rows of the handbook's line table, cell by cell.
async function handbookLines(page) {
  await page.locator('button', { hasText: '规则手册' }).click();
  const rows = await page.locator('#modalBody table tr').allInnerTexts();
  return rows.slice(1).map((r) => r.split('\t').map((cell) => cell.trim()));
}

test('a class with rules of its own: the page shows the numbers its server applies', async () => {
  const server = await startServer(binary);
  const page = await openPage(browser);
  try {
    const room = new Classroom(server.base);
    const { rules } = await firstDocument(server.base, 'role=teacher');
    await room.command({ cmd: 'update_rules', rules: { ...rules, enableClassic: true, periodsPerYear: 2, taxRatePct: 25,
      p1MaxPrice: 5, p2MaxPrice: 19, p4MaxPrice: 50, manualCost: 17, semiCost: 33, autoCost: 57, semiInstall: 3,
      p2DevCostPer: 9, iso9000Periods: 4 } });
    const founded = await room.register({ action: 'create_solo', studentId: '', personName: '张三', compName: '星火制造', pin: '5068', motto: '' });
    assert.strictEqual(founded.ok, true, founded.msg);
    await room.command({ cmd: 'next_period', force: true });
    await page.goto(`${server.base}/?demo_token=${founded.token}`);
    await page.waitForSelector('#f_amt');

    assert.deepStrictEqual(await handbookLines(page), [
      ['手动线', '17万', '4 件/期', '1万/期', '5 年', '3万', '0 期'],
      ['半自动线', '33万', '6 件/期', '2万/期', '6 年', '6万', '3 期'],
      ['全自动线', '57万', '8 件/期', '3万/期', '8 年', '10万', '0 期']]);
    assert.ok((await page.locator('#modalBody').innerText()).includes('所得税率 25%'));
    await maybeShot(page, 'student-rule-book-handbook');
    await page.locator('button[data-cmd="closeModal"]').click();

    assert.strictEqual((await room.act(founded.token, 'finish_stage1')).ok, true);
    await page.waitForSelector('#f_prod');
    assert.deepStrictEqual(await buttonTexts(page, 'build_line'), ['建手动线(17万/产4)', '建半自动(33万/产6)', '建全自动(57万/产8)']);
    assert.deepStrictEqual(await buttonTexts(page, 'produce'), ['投产 P1', '投产 P2', '投产 P3', '投产 P4']);
    const stage2 = await panelText(page);
    for (const part of ['P2 0/2期（9万/期）', 'P4 0/4期（8万/期）', 'ISO9000 0/4期（3万/期）', '（每期开拓费：区域 2万、国内 3万、亚洲 4万、国际 5万）']) {
      assert.ok(stage2.includes(part), part);
    }

    assert.strictEqual((await room.act(founded.token, 'finish_stage2')).ok, true);
    assert.strictEqual((await room.act(founded.token, 'lock_ad', { n: 0 })).ok, true);
    await room.command({ cmd: 'start_market', force: true });
    await room.command({ cmd: 'force_bidding' });
    await page.waitForSelector('#f_pP1');
    // The form offers its usual price, but never above the cap.
    assert.deepStrictEqual(await page.evaluate(() => ['P1', 'P2', 'P3', 'P4'].map((p) => document.getElementById('f_p' + p).value)),
      ['5', '14', '26', '38']);
    const caps = (await page.locator('#coPanel table tr').allInnerTexts()).slice(1).map((r) => r.split('\t')[2].trim());
    assert.deepStrictEqual(caps, ['限价 5万', '限价 19万', '限价 28万', '限价 50万']);

    // Two periods a year: the first one's report has no balance sheet.
    await room.command({ cmd: 'settle_market' });
    await page.waitForSelector('#f_repRev');
    assert.strictEqual(await page.locator('#f_repAssets').count(), 0);
    assert.deepStrictEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
    await server.stop();
  }
});

// A real view whose rule book holds other numbers than the server's own.
function changedBook(doc) {
  const book = doc.ruleBook;
  book.periodsPerYear = 2;
  book.products.forEach((p, i) => Object.assign(p, { processingFee: 5 + i, maxPrice: 30 + i, bidPrice: 20 + i, leastLine: 'semi',
    materials: [{ code: 'R2', qty: 3 + i }], offered: p.code !== 'P3' }));
  book.research.forEach((x, i) => Object.assign(x, { periods: 6 + i, costPerPeriod: 11 + i, offered: x.product !== 'P3' }));
  book.markets.forEach((m, i) => { if (m.periods) Object.assign(m, { periods: 7 + i, costPerPeriod: 12 + i }); });
  book.longLoanYears = { shortest: 3, longest: 6 };
  book.creditPenalty = { limitDivisor: 4, ratePoints: 9 };
  book.report = { reward: 11, fine: 13, seriousFine: 17 };
  book.taxLossCarryYears = 7;
  return doc;
}

test('the numbers no teacher edits come from the rule book too', async () => {
  const viewServer = await startViewServer();
  const page = await openPage(browser);
  let version = 10;
  const at = (over, me) => changedBook(view({ version: version++, ...over }, company({ creditPenalty: true, ...me }, 'classic'), 'classic'));
  try {
    viewServer.state.doc = at({}, { stage: 1 });
    await page.goto(`${viewServer.base}/`);
    await page.waitForSelector('#f_term');
    // The classic rules lend 60 and 100 at 2 % and 3 %.
    assert.match(await page.locator('#coPanel .row').first().innerText(),
      /^短期贷款额度 15万（利率 11%\/期.*长期贷款额度 25万（利率 12%\/期.*【信用受损】额度降为 1\/4、利率 \+9%$/);
    assert.deepStrictEqual(await page.locator('#f_term option').allInnerTexts(), ['长贷 3年', '长贷 4年', '长贷 5年', '长贷 6年']);
    assert.strictEqual(await page.inputValue('#f_term'), '3');
    await page.locator('button', { hasText: '规则手册' }).click();
    const handbook = await page.locator('#modalBody').innerText();
    for (const part of ['亏损可向后结转 7 年弥补', '账实相符奖励 +11万', '一般核算误差罚款 13万', '不平罚款 17万', '下期贷款额度降为 1/4、利率 +9%']) {
      assert.ok(handbook.includes(part), part);
    }
    await page.locator('button[data-cmd="closeModal"]').click();

    viewServer.push(at({ year: 1 }, { stage: 2 }));
    await page.waitForSelector('#f_prod');
    assert.deepStrictEqual(await buttonTexts(page, 'produce'), ['投产 P1', '投产 P2', '投产 P4']);
    assert.deepStrictEqual(await buttonTexts(page, 'invest_rd'), ['研发 P2', '研发 P4', 'ISO9000', 'ISO14000']);
    assert.strictEqual(await page.locator('#pvProd').innerText(), '排产预览：投产 2件将占用 2 产能（剩余 2），加工费 P1=10万 / P2=12万 / P4=16万');
    const stage2 = await panelText(page);
    for (const part of ['P2 0/6期（11万/期）　P4 0/8期（13万/期）　ISO9000 0/9期（14万/期）　ISO14000 0/10期（15万/期）',
      '区域市场 0/8　国内市场 0/9　亚洲市场 0/10　国际市场 0/11（每期开拓费：区域 13万、国内 14万、亚洲 15万、国际 16万）',
      '生产配方：P1 = 3 R2 + 加工费 5万（需半自动线或全自动线）；P2 = 4 R2 + 加工费 6万（需半自动线或全自动线）；P4 = 6 R2 + 加工费 8万（需半自动线或全自动线）']) {
      assert.ok(stage2.includes(part), part);
    }

    viewServer.push(at({ year: 1, half: 1, marketPhase: 'bidding' }, { stage: 3 }));
    await page.waitForSelector('#f_pP1');
    assert.deepStrictEqual(await page.evaluate(() => ['P1', 'P2', 'P3', 'P4'].map((p) => (document.getElementById('f_p' + p) || {}).value)),
      ['20', '21', undefined, '23']);
    assert.ok((await panelText(page)).includes('限价 33万'));

    // Two periods a year: the second is the year end, although the class has quarters.
    viewServer.push(at({ year: 1, half: 2, marketPhase: 'idle', paused: false }, { stage: 4 }));
    await page.waitForSelector('#f_repRev');
    assert.strictEqual(await page.locator('#f_repAssets').count(), 1);
    assert.deepStrictEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
    await viewServer.close();
  }
});
