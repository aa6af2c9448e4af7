// Runs the real qintara binary on a free loopback port with a temporary data
// directory, for page checks against the real server.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the server on a free port with a fresh data directory, or on the
// given port with the given data directory (which the caller then owns), so
// that a check can stop the server and start it again where it was.
async function startServer(binary, env = {}, at = {}) {
  if (!binary || !fs.existsSync(binary)) throw new Error(`qintara binary not found: ${binary}`);
  const ownData = !at.dataDir;
  const dataDir = at.dataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-page-'));
  const port = at.port || await freePort();
  const child = spawn(binary, ['-no-browser', '-port', String(port), '-data', dataDir],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  let exited = false;
  child.on('exit', () => { exited = true; });
  const base = `http://127.0.0.1:${port}`;
  const stop = async () => {
    if (!exited) {
      child.kill('SIGINT');
      for (let i = 0; i < 50 && !exited; i++) await sleep(100);
      if (!exited) child.kill('SIGKILL');
    }
    if (ownData) fs.rmSync(dataDir, { recursive: true, force: true });
  };
  for (let i = 0; i < 150; i++) {
    if (exited) break;
    try {
      const r = await fetch(`${base}/api/health`);
      if (r.ok) return { base, port, dataDir, stop, output: () => output };
    } catch (e) { /* not listening yet */ }
    await sleep(100);
  }
  await stop();
  throw new Error(`qintara did not answer /api/health on port ${port}; its output:\n${output}`);
}

// The built-in pages exactly as the server sends them (the page kit and the
// section files joined in, the default PIN filled in), by file name.
const PAGE_ROUTES = { 'student.html': '/', 'teacher.html': '/teacher', 'screen.html': '/screen', 'debrief.html': '/teacher/debrief' };
const servedCache = new Map();
async function servedPages(binary = process.env.QINTARA_BINARY || process.argv[2], pin = '5068') {
  const cacheKey = `${binary}\n${pin}`;
  if (servedCache.has(cacheKey)) return servedCache.get(cacheKey);
  const server = await startServer(binary, { QINTARA_DEFAULT_PIN: pin });
  try {
    const pages = {};
    for (const [name, route] of Object.entries(PAGE_ROUTES)) {
      const res = await fetch(server.base + route);
      if (res.status !== 200) throw new Error(`${route} answered ${res.status}`);
      pages[name] = await res.text();
    }
    servedCache.set(cacheKey, pages);
    return pages;
  } finally {
    await server.stop();
  }
}

module.exports = { startServer, servedPages };
