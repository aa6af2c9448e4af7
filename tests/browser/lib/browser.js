// Starts Debian's Chromium through playwright-core with the flags the page
// checks run under (no sandbox in containers, nothing that phones home).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const CHROMIUM = '/usr/bin/chromium';
const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

async function launchBrowser() {
  if (!fs.existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing: install it with scripts/install-deps.sh`);
  }
  return chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
}

// A fresh page of 1366x768 (a common lab screen) that records alert texts,
// accepts every dialog and records the Content-Encoding of each event stream
// it opens ("" when none) in page.streamEncodings.
async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  page.streamEncodings = [];
  page.on('response', (r) => {
    if (new URL(r.url()).pathname === '/events') page.streamEncodings.push(r.headers()['content-encoding'] || '');
  });
  page.dialogs = [];
  page.on('dialog', (d) => { page.dialogs.push(d.message()); d.accept().catch(() => {}); });
  page.pageErrors = [];
  page.on('pageerror', (e) => page.pageErrors.push(String(e)));
  return page;
}

// Where a screenshot goes, for a person to look at after a run: SHOT_DIR, or
// qintara-page-shots in the temporary folder.
function shotPath(file) {
  const dir = process.env.SHOT_DIR || path.join(os.tmpdir(), 'qintara-page-shots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, file);
}

// Saves a screenshot when SHOT_DIR is set.
async function maybeShot(page, name) {
  if (process.env.SHOT_DIR) await page.screenshot({ path: shotPath(`${name}.png`), fullPage: true });
}

// Saves a whole-page screenshot and returns what a person would object to in
// it: a page wider than the window, or "undefined" or "NaN" shown as text or
// in a field.
async function shotProblems(page, name) {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: shotPath(`${name}.png`), fullPage: true });
  return page.evaluate(() => {
    const problems = [];
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) problems.push(`the page is ${root.scrollWidth} px wide in a ${root.clientWidth} px window`);
    const shown = [document.body.innerText].concat(Array.prototype.map.call(document.querySelectorAll('input, select, textarea'), (e) => e.value));
    shown.forEach((t) => { const m = /undefined|NaN/.exec(t); if (m) problems.push(`shows "${m[0]}" in: ${t.slice(Math.max(0, m.index - 40), m.index + 40)}`); });
    return problems;
  });
}

// Keeps the JSON body of every request the page sends to a path ending in
// `path`, in page.sent.
function recordRequests(page, path) {
  page.sent = [];
  page.on('request', (r) => { if (new URL(r.url()).pathname === path) page.sent.push(JSON.parse(r.postData() || '{}')); });
}

// Double-clicks the element and returns the bodies of the requests it sent,
// collected until its guard let go again (at most 1 s after the last reply)
// and a little longer.
async function doubleClickSends(page, locator) {
  const before = page.sent.length;
  await locator.dblclick();
  await new Promise((r) => setTimeout(r, 1400));
  return page.sent.slice(before);
}

// A browser whose settings raise the default font size to `size` px, as a
// user's large-text setting does, with one context of the given options.
// close() ends it and removes its profile folder.
async function launchWithFontSize(size, contextOptions) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-font-'));
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ webkit: { webprefs: { default_font_size: size, default_fixed_font_size: size } } }));
  const context = await chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, args: FLAGS, headless: true, ...contextOptions });
  return {
    context,
    async close() { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); },
  };
}

module.exports = { launchBrowser, launchWithFontSize, openPage, maybeShot, shotPath, shotProblems, recordRequests, doubleClickSends };
