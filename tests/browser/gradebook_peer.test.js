// The grade book dialog of the console and the peer rating of the student
// page against the real server: the teacher opens rating from the dialog, a
// team member's page shows the team mates to rate, a double click on a star
// button sends one rating and marks it, the console counts it, saved weights
// redraw the grades as the server works them out, and closing rating hides
// the student's panel.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, openPage, shotProblems, recordRequests, doubleClickSends } = require('./lib/browser');
const { startServer } = require('./lib/live_server');
const { Classroom } = require('./lib/classroom');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let dataDir;
let server;
let browser;
let desk;     // the teacher console
let student;  // the CFO's page

test.before(async () => {
  dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-gradebook-'));
  server = await startServer(binary, {}, { dataDir });
  browser = await launchBrowser();
  const classroom = new Classroom(server.base);
  await classroom.command({ cmd: 'set_group_mode', groupMode: 'mixed' });
  const ceo = await classroom.register({ action: 'create_trio', personName: '李四', role: 'CEO', compName: '星光科技', pin: '' });
  assert.strictEqual(ceo.ok, true, ceo.msg);
  const cfo = await classroom.register({ action: 'join_trio', personName: '钱七', role: 'CFO', inviteCode: ceo.inviteCode, pin: '' });
  assert.strictEqual(cfo.ok, true, cfo.msg);
  student = await openPage(browser);
  recordRequests(student, '/api/peer');
  await student.context().addInitScript((t) => localStorage.setItem('erp_token', t), cfo.token);
  await student.goto(server.base + '/');
  await student.waitForSelector('#coView', { state: 'visible' });
  desk = await openPage(browser);
  await desk.goto(server.base + '/teacher');
  await desk.waitForFunction(() => document.querySelectorAll('#rows tr').length === 1);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
});

test('the teacher opens peer rating and a team member rates a team mate once per click', async () => {
  assert.strictEqual(await student.locator('#coPeer').isVisible(), false, 'no panel while rating is closed');
  await desk.locator('#openGrades').click();
  await desk.waitForSelector('#dlgGrades', { state: 'visible' });
  await desk.locator('#peerToggle').click();
  await desk.waitForFunction(() => document.getElementById('peerToggle').textContent === '关闭组内互评');

  const four = student.locator('button[aria-label="给李四评 4 分"]');
  await four.waitFor({ state: 'visible' });
  assert.match(await student.locator('#coPeer').innerText(), /CEO：李四/u);
  assert.doesNotMatch(await student.locator('#coPeer').innerText(), /钱七/u, 'a member never rates itself');
  const sent = (await doubleClickSends(student, four)).filter((b) => b.rated);
  assert.deepStrictEqual(sent, [{ token: sent[0].token, rated: 'CEO', stars: 4 }]);
  await student.waitForFunction(() => {
    const b = document.querySelector('button[aria-label="给李四评 4 分"]');
    return b && b.getAttribute('aria-pressed') === 'true';
  });
  await desk.waitForFunction(() => document.getElementById('peerProgress').textContent === '已互评 1 / 2 项');
  assert.deepStrictEqual(await shotProblems(student, 'student-peer'), []);
});

test('saved weights redraw the grades as the server works them out', async () => {
  for (const [key, value] of [['score', '10'], ['report', '0'], ['ops', '0'], ['peer', '90'], ['attendance', '0']])
    await desk.locator(`[data-weight="${key}"]`).fill(value);
  await desk.locator('#saveWeights').click();
  // The click only sends the command: the grades are asked for once the
  // server has the new weights.
  const weights = { score: 10, report: 0, ops: 0, peer: 90, attendance: 0 };
  let grades;
  for (let tries = 0; tries < 300; tries++) {
    grades = await (await fetch(server.base + '/api/teacher/grades')).json();
    if (grades.weights && Object.keys(weights).every((k) => grades.weights[k] === weights[k])) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepStrictEqual(grades.weights, weights);
  await desk.waitForFunction((w) => {
    const cells = document.querySelectorAll('#gradesBody td.grade');
    return cells.length === 2 && Array.prototype.map.call(cells, (c) => c.textContent).join(',') === w;
  }, grades.students.map((s) => s.gradeText).join(','));
  assert.deepStrictEqual(await shotProblems(desk, 'console-grades'), []);
});

test('closing peer rating hides the student panel', async () => {
  await desk.locator('#peerToggle').click();
  await desk.waitForFunction(() => document.getElementById('peerToggle').textContent === '开启组内互评');
  await student.waitForSelector('#coPeer', { state: 'hidden' });
});
