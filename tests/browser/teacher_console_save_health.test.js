// The teacher console tells the teacher when the class is not safe on disk:
// a class file that could not be read at start-up is named in a notice the
// teacher can close, so is a slots file cut short, whose earlier slots the
// slot list and a failed load then point to, and a data folder that stops
// taking files (a small
// tmpfs filled up; skipped where this machine cannot mount one) shows the red
// bar above everything until the next save succeeds.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, openPage, shotProblems } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let browser;

test.before(async () => { browser = await launchBrowser(); });
test.after(async () => { if (browser) await browser.close(); });

const visible = (page, id) => page.evaluate((i) => document.getElementById(i).style.display !== 'none', id);

test('a class file that could not be read is named in a notice the teacher can close', async () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-broken-'));
  fs.mkdirSync(path.join(dataDir, 'classes'));
  fs.writeFileSync(path.join(dataDir, 'classes', 'default.json'), '{ "classId": "default", broken');
  const server = await startServer(binary, {}, { dataDir });
  try {
    const desk = await openPage(browser);
    await desk.goto(server.base + '/teacher');
    await desk.waitForFunction(() => document.getElementById('loadNotice').style.display !== 'none');
    const aside = fs.readdirSync(path.join(dataDir, 'classes')).filter((f) => f.startsWith('default.json.broken-'));
    assert.strictEqual(aside.length, 1, 'the broken file is kept aside');
    const notice = await desk.locator('#loadNoticeText').innerText();
    assert.match(notice, /班级存档 default\.json 无法读取/);
    assert.ok(notice.includes(path.join(dataDir, 'classes', aside[0])), notice);
    assert.strictEqual(await visible(desk, 'saveErr'), false);

    await desk.locator('#loadNoticeClose').click();
    assert.strictEqual(await visible(desk, 'loadNotice'), false);
    // A new document does not bring it back.
    await new Classroom(server.base).command({ cmd: 'pause' });
    await desk.waitForFunction(() => document.getElementById('badges').textContent.includes('已暂停'));
    assert.strictEqual(await visible(desk, 'loadNotice'), false);
    assert.deepStrictEqual(desk.pageErrors, []);
  } finally {
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});

test('a slots file cut short is kept aside, and the notice, the slot list and a load say where its slots are', async () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-broken-slots-'));
  const slots = path.join(dataDir, 'slots');
  fs.mkdirSync(slots);
  // Slots A to C, cut in the middle of the first game by a full disk.
  const cut = '[\n {\n  "name": "A",\n  "savedAt": "2024-09-01 09:00:00",\n  "summary": "第1年 · 共3家企业",\n  "gameState": {\n   "schemaVer": 2,\n   "classId": "def';
  fs.writeFileSync(path.join(slots, 'default_slots.json'), cut);
  const server = await startServer(binary, {}, { dataDir });
  try {
    const desk = await openPage(browser);
    await desk.goto(server.base + '/teacher');
    await desk.waitForFunction(() => document.getElementById('slotsNote').style.display !== 'none');
    const aside = fs.readdirSync(slots).filter((f) => f.startsWith('default_slots.json.broken-'));
    assert.strictEqual(aside.length, 1, 'the broken file is kept aside');
    const kept = path.join(slots, aside[0]);
    assert.strictEqual(fs.readFileSync(kept, 'utf8'), cut, 'with its bytes');
    const told = `存档文件 default_slots.json 无法读取，原文件已另存为 ${kept}，此前保存的存档都在其中。`;
    assert.strictEqual(await visible(desk, 'loadNotice'), true);
    assert.strictEqual(await desk.locator('#loadNoticeText').innerText(), told);
    assert.ok(server.output().includes(told), 'the console window says it too:\n' + server.output());
    const inFile = `此前保存的存档在已损坏的文件 ${kept} 中`;
    assert.strictEqual(await desk.locator('#slotsNote').innerText(), inFile);

    const reply = await new Classroom(server.base).teacher({ cmd: 'load_slot', text: 'A' });
    assert.strictEqual(reply.ok, false);
    assert.strictEqual(reply.msg, '读取存档失败：' + inFile);
    assert.deepStrictEqual(await shotProblems(desk, 'teacher-console-broken-slots'), []);
    assert.deepStrictEqual(desk.pageErrors, []);
  } finally {
    await server.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});

test('a data folder that fills up shows the red bar above everything until a save succeeds', async (t) => {
  const mountPoint = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-full-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', mountPoint], { stdio: 'ignore' });
  } catch (e) {
    fs.rmSync(mountPoint, { recursive: true, force: true });
    t.skip('cannot mount a tmpfs here (needs root): no full disk to show');
    return;
  }
  const dataDir = path.join(mountPoint, 'data');
  const server = await startServer(binary, {}, { dataDir });
  try {
    const classroom = new Classroom(server.base);
    const desk = await openPage(browser);
    await desk.goto(server.base + '/teacher');
    await desk.waitForFunction(() => document.getElementById('title').textContent.includes('教师总控台') && !!document.getElementById('rows'));
    assert.strictEqual(await visible(desk, 'saveErr'), false);

    const filler = path.join(mountPoint, 'filler');
    try { execFileSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=4k'], { stdio: 'ignore' }); } catch (e) { /* full */ }
    const reply = await classroom.teacher({ cmd: 'pause' });
    assert.strictEqual(reply.ok, true, 'the pause itself happened');
    assert.match(reply.msg, /；存档写入失败：/);

    await desk.waitForFunction(() => document.getElementById('saveErr').style.display !== 'none', null, { timeout: 10000 });
    const bar = await desk.locator('#saveErr').innerText();
    assert.match(bar, /^存档写入失败：磁盘空间已满。课堂数据暂存在内存中，请检查数据目录 /);
    assert.ok(bar.endsWith(`${dataDir}（U 盘是否拔出、磁盘是否已满、是否只读）`), bar);
    const barTop = (await desk.locator('#saveErr').boundingBox()).y;
    const headerTop = (await desk.locator('#title').boundingBox()).y;
    assert.ok(barTop < headerTop, 'the bar is above the console');
    assert.strictEqual(await desk.evaluate(() => getComputedStyle(document.getElementById('saveErr')).backgroundColor), 'rgb(198, 40, 40)');
    assert.deepStrictEqual(await shotProblems(desk, 'teacher-console-save-failed'), []);

    // Space again: the autosaver's next try succeeds and the bar goes.
    fs.rmSync(filler);
    await desk.waitForFunction(() => document.getElementById('saveErr').style.display === 'none', null, { timeout: 15000 });
    assert.deepStrictEqual(desk.pageErrors, []);
  } finally {
    await server.stop();
    try { execFileSync('umount', ['-l', mountPoint], { stdio: 'ignore' }); } catch (e) { /* already gone */ }
    fs.rmSync(mountPoint, { recursive: true, force: true });
  }
});
