// View documents as the real server sends them. captureViews() plays a class
// of each kind on the real server up to its first period (a one-person
// company founded through registration, the first period started by the
// teacher) and keeps the first event-stream document of its student, its
// teacher console and its classroom screen. Checks then draw variations of
// these documents: some keys or company figures set for the case, everything
// else (the rules, the line kinds, the rule book, the keys of the company)
// exactly as the server sent it.
'use strict';
const { startServer } = require('./live_server');
const { Classroom, firstDocument } = require('./classroom');

// The classes captured: a preset, and rule changes made by the teacher.
const CLASSES = {
  simple: { preset: 'simple' },
  classic: { preset: 'classic' },
  halfYears: { preset: 'simple', rules: { periodsPerYear: 2 } },
};
const captured = {};

async function captureClass(room, { preset, rules }) {
  await room.command({ cmd: 'create_class', className: '高一(3)班', preset });
  if (rules) {
    const teacher = await firstDocument(room.base, 'role=teacher');
    await room.command({ cmd: 'update_rules', rules: { ...teacher.rules, ...rules } });
  }
  const reply = await room.register({ action: 'create_solo', studentId: '', personName: '张三', compName: '星火制造', pin: '5068', motto: '稳中求进' });
  if (!reply.ok) throw new Error(`registration: ${reply.msg}`);
  await room.command({ cmd: 'next_period', force: true });
  return {
    student: await firstDocument(room.base, `token=${encodeURIComponent(reply.token)}`),
    teacher: await firstDocument(room.base, 'role=teacher'),
    screen: await firstDocument(room.base, 'role=screen'),
  };
}

// Captures the documents once per run of a check file.
async function captureViews(binary = process.env.QINTARA_BINARY || process.argv[2]) {
  if (Object.keys(captured).length) return;
  const server = await startServer(binary);
  try {
    const room = new Classroom(server.base);
    for (const [name, spec] of Object.entries(CLASSES)) captured[name] = await captureClass(room, spec);
  } finally {
    await server.stop();
  }
}

function documentOf(kind, role = 'student') {
  const c = captured[kind];
  if (!c) throw new Error(`no captured view "${kind}": call captureViews() first`);
  // A deep copy, so that a check may change what it got.
  return JSON.parse(JSON.stringify(c[role]));
}

// The student's company as the server sent it, with the given figures set.
function company(over = {}, kind = 'simple') { return { ...documentOf(kind).me, ...over }; }

// The whole document with the given keys set, and `me` instead of the
// company (null: a visitor without a seat, who then has no role either).
function view(over = {}, me = undefined, kind = 'simple') {
  const doc = documentOf(kind);
  if (me === undefined) me = doc.me;
  return { ...doc, me, myRole: me ? doc.myRole : '', ...over };
}

// The teacher console's and the screen's documents of the simple class.
function teacherView(over = {}) { return { ...documentOf('simple', 'teacher'), ...over }; }
function screenView(over = {}) { return { ...documentOf('simple', 'screen'), ...over }; }

module.exports = { captureViews, company, view, teacherView, screenView };
