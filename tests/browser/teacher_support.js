// Shared by the teacher console and classroom screen page checks: starts the
// real server on a loopback port with a prepared class and reads the first
// event-stream document.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const { shotPath } = require('./lib/browser');

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

function get(port, urlPath, headers) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: urlPath, headers: headers || {} }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.setTimeout(5000, () => req.destroy(new Error('timeout')));
  });
}

// Starts `<binary> -no-browser -port P -data DIR` and waits for its health route.
async function startServer(binary, dataDir) {
  const port = await freePort();
  const child = spawn(binary, ['-no-browser', '-port', String(port), '-data', dataDir], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (c) => { stderr += c; });
  const exited = new Promise((r) => child.once('exit', r));
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) break;
    try {
      if ((await get(port, '/api/health')).status === 200) {
        return {
          port,
          base: `http://127.0.0.1:${port}`,
          // Ctrl+C: the server saves the class and ends.
          async stop() { if (child.exitCode === null) { child.kill('SIGINT'); await Promise.race([exited, sleep(5000)]); } if (child.exitCode === null) child.kill('SIGKILL'); },
        };
      }
    } catch (e) { /* not listening yet */ }
    await sleep(100);
  }
  child.kill('SIGKILL');
  throw new Error('server did not start: ' + stderr);
}

// A fresh data directory whose current class is the server's own new game,
// changed by `mutate`. The server writes the game on Ctrl+C; the test edits
// that file and the next start loads it.
async function prepareClass(binary, mutate) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-pages-'));
  try {
    const first = await startServer(binary, dataDir);
    await first.stop();
    const file = path.join(dataDir, 'classes', 'default.json');
    const game = JSON.parse(fs.readFileSync(file, 'utf8'));
    mutate(game);
    fs.writeFileSync(file, JSON.stringify(game, null, 1));
    return dataDir;
  } catch (e) {
    fs.rmSync(dataDir, { recursive: true, force: true });
    throw e;
  }
}

// A registered one-person company whose equity is its cash minus `loan`.
function company(id, name, cash, extra) {
  const c = {
    id, mode: 'solo', isAi: false, name, motto: '', registered: true, bankrupt: false,
    members: { CEO: { role: 'CEO', name: '学生' + id, studentId: '26' + id, token: 'tok' + id, ops: 0 } },
    stage: 0, paidInCapital: cash, retained: 0, cash, markets: { local: true },
  };
  if (extra && extra.loan) {
    c.loans = [{ id: 1, kind: 'short', principal: extra.loan, ratePct: 5, startYear: 0, startHalf: 0, dueYear: 1, dueHalf: 1, periodsRem: 1 }];
    c.nextLoanId = 2;
  }
  return Object.assign(c, extra && extra.fields);
}

// The first document of an event stream, or null when none came within 5 s.
function firstDocument(port, role) {
  return new Promise((resolve) => {
    const req = http.get({ host: '127.0.0.1', port, path: '/events?role=' + role }, (res) => {
      if (res.statusCode !== 200 || !/text\/event-stream/.test(res.headers['content-type'] || '')) {
        res.resume();
        return resolve(null);
      }
      let buf = '';
      res.setEncoding('utf8');
      res.on('data', (c) => {
        buf += c;
        const m = /^data: (.*)$/m.exec(buf);
        if (m && buf.indexOf('\n\n', m.index) >= 0) { req.destroy(); resolve(JSON.parse(m[1])); }
      });
    });
    req.on('error', () => resolve(null));
    req.setTimeout(5000, () => { req.destroy(); resolve(null); });
  });
}

// Collects failed checks; `finish` reports them and sets the exit code.
function checker(name) {
  const failures = [];
  let checks = 0;
  return {
    check(cond, what) { checks++; if (!cond) { failures.push(what); console.error(`FAIL ${name}: ${what}`); } },
    finish() {
      if (failures.length) process.exitCode = 1;
      else if (checks) console.log(`PASS ${name} (${checks} checks)`);
    },
  };
}

module.exports = { startServer, prepareClass, company, firstDocument, checker, shotPath, sleep };
