// Every built-in page, checked as the server sends it (joined with the page
// kit and its section files), must run on the lab computers' old browsers
// (Chrome 49): its inline scripts parse as ES2015 and call no browser API
// that Chrome 49 lacks, and its colours show without CSS custom properties.
// Pages are self-contained: no script, style or image is fetched, and nothing
// of the build's joining or the server's filling-in is left.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const acorn = require('acorn');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { servedPages } = require('./lib/live_server');

const binary = process.env.QINTARA_BINARY || process.argv[2];
let pages = {};
test.before(async () => { pages = await servedPages(binary); });
const PAGE_NAMES = ['screen.html', 'student.html', 'teacher.html'];

// Inline scripts with the line of the page on which each starts.
function inlineScripts(html) {
  const out = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  let m;
  while ((m = re.exec(html)) !== null) {
    const type = /\btype\s*=\s*["']?([^"'\s>]+)/i.exec(m[1]);
    if (type && !/javascript|ecmascript/i.test(type[1])) continue;
    const before = html.slice(0, m.index + m[0].indexOf('>') + 1);
    out.push({ attrs: m[1], code: m[2], line: before.split('\n').length });
  }
  return out;
}

// Methods that Chrome 49 lacks, flagged when called on any object.
const MISSING_METHODS = new Set(['padStart', 'padEnd', 'flat', 'flatMap', 'trimStart', 'trimEnd', 'matchAll',
  'replaceAll', 'at', 'finally', 'append', 'prepend', 'replaceWith', 'toggleAttribute', 'replaceChildren',
  'findLast', 'findLastIndex']);
// Static functions that Chrome 49 lacks.
const MISSING_STATICS = { Object: ['values', 'entries', 'fromEntries', 'getOwnPropertyDescriptors', 'hasOwn'],
  Promise: ['allSettled', 'any'], Array: ['fromAsync'], String: [] };
// Globals that Chrome 49 lacks (it has fetch, but not AbortController).
const MISSING_GLOBALS = new Set(['globalThis', 'queueMicrotask', 'structuredClone', 'AbortController',
  'IntersectionObserver', 'ResizeObserver', 'BigInt', 'requestIdleCallback']);
// Collections that are not arrays in Chrome 49: forEach on them fails.
const NODE_LISTS = new Set(['querySelectorAll', 'getElementsByTagName', 'getElementsByClassName', 'getElementsByName', 'childNodes', 'children']);

function propName(member) {
  if (!member || member.type !== 'MemberExpression') return null;
  if (!member.computed && member.property.type === 'Identifier') return member.property.name;
  if (member.property.type === 'Literal' && typeof member.property.value === 'string') return member.property.value;
  return null;
}

function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    const v = node[key];
    if (Array.isArray(v)) v.forEach((c) => walk(c, visit));
    else if (v && typeof v.type === 'string') walk(v, visit);
  }
}

// Lists the uses of missing browser APIs in one parsed script.
function missingApis(ast) {
  const found = [];
  const at = (node, what) => found.push(`line ${node.loc.start.line}: ${what}`);
  walk(ast, (node) => {
    if (node.type === 'CallExpression' && node.callee.type === 'MemberExpression') {
      const name = propName(node.callee);
      if (MISSING_METHODS.has(name)) at(node, `.${name}()`);
      const inner = node.callee.object;
      const innerName = inner.type === 'CallExpression' ? propName(inner.callee) : propName(inner);
      if (name === 'forEach' && NODE_LISTS.has(innerName)) at(node, `${innerName}(...).forEach`);
    }
    if (node.type === 'MemberExpression' && node.object.type === 'Identifier') {
      const list = MISSING_STATICS[node.object.name];
      const name = propName(node);
      if (list && list.includes(name)) at(node, `${node.object.name}.${name}`);
      if (['window', 'self'].includes(node.object.name) && MISSING_GLOBALS.has(name)) at(node, `${node.object.name}.${name}`);
    }
    if (node.type === 'Identifier' && MISSING_GLOBALS.has(node.name)) at(node, node.name);
  });
  return found;
}

// Declarations that use a custom property without a plain declaration of the
// same property just before it, which an engine without custom properties
// would need to show the colour.
function unguardedVariables(html) {
  const found = [];
  const styles = html.match(/<style\b[^>]*>[\s\S]*?<\/style>/gi) || [];
  for (const style of styles) {
    const blocks = style.replace(/\/\*[\s\S]*?\*\//g, '').match(/\{[^{}]*\}/g) || [];
    for (const block of blocks) {
      const decls = block.slice(1, -1).split(';').map((d) => d.trim()).filter(Boolean);
      decls.forEach((d, i) => {
        if (!/var\(--/.test(d) || /^--/.test(d)) return;
        const prop = d.slice(0, d.indexOf(':')).trim();
        const before = decls[i - 1] || '';
        if (before.slice(0, before.indexOf(':')).trim() !== prop || /var\(--/.test(before)) found.push(d);
      });
    }
  }
  return found;
}

for (const file of PAGE_NAMES) {
  test(`${file}: inline scripts are ES2015 and use only what Chrome 49 has`, () => {
    const html = pages[file];
    const scripts = inlineScripts(html);
    const problems = [];
    for (const s of scripts) {
      if (/\bsrc\s*=/i.test(s.attrs)) { problems.push(`line ${s.line}: external script`); continue; }
      let ast;
      try {
        ast = acorn.parse(s.code, { ecmaVersion: 2015, sourceType: 'script', locations: true });
      } catch (e) {
        const line = e.loc ? e.loc.line + s.line - 1 : s.line;
        problems.push(`line ${line}: not ES2015: ${e.message.replace(/ \(\d+:\d+\)$/, '')}`);
        continue;
      }
      for (const p of missingApis(ast)) {
        problems.push(p.replace(/^line (\d+)/, (_, l) => `line ${Number(l) + s.line - 1}`));
      }
    }
    assert.deepStrictEqual(problems, [], `${file}:\n  ${problems.join('\n  ')}`);
  });

  test(`${file}: is one whole file, with the page kit and no marker of the build or the server left`, () => {
    const html = pages[file];
    assert.deepStrictEqual(html.match(/<!--@include[^>]*-->|\{\{[A-Z_]+\}\}/g), null);
    assert.match(html, /var QintaraKit = /);
    assert.match(html, /^<!DOCTYPE html>[\s\S]*<\/html>\s*$/);
  });

  test(`${file}: every colour taken from a custom property has a plain colour before it`, () => {
    assert.deepStrictEqual(unguardedVariables(pages[file]), []);
  });

  test(`${file}: fetches nothing from elsewhere`, () => {
    const html = pages[file];
    const external = html.match(/<(?:script|img|iframe)\b[^>]*\bsrc\s*=\s*["']?(?:https?:)?\/\/[^>]*>|<link\b[^>]*\bhref\s*=\s*["']?(?:https?:)?\/\/[^>]*>|@import\b|url\(\s*["']?(?:https?:)?\/\//gi) || [];
    assert.deepStrictEqual(external, []);
  });
}

// Runs the build's page joining on a page of its own in a temporary folder.
function joinPage(page, parts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qintara-join-'));
  try {
    fs.writeFileSync(path.join(dir, 'page.html'), page);
    for (const [name, text] of Object.entries(parts)) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.writeFileSync(path.join(dir, name), text);
    }
    const run = spawnSync('cmake', [`-DOUT=${dir}/pages.cpp`, `-DJOINED_DIR=${dir}/joined`, `-DPAGES=${dir}/page.html`,
      '-P', path.join(__dirname, '..', '..', 'cmake', 'embed_pages.cmake')], { encoding: 'utf8' });
    const joined = path.join(dir, 'joined', 'page.html');
    return { ok: run.status === 0, output: run.stderr, joined: fs.existsSync(joined) ? fs.readFileSync(joined, 'utf8') : null };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the build joins included files into the page and stops at a missing or nested include', () => {
  const page = '<style>\n<!--@include kit.css-->\n</style><script>\n<!--@include part/a.js-->\n</script>\n';
  const joined = joinPage(page, { 'kit.css': 'b{color:red}\n', 'part/a.js': 'var a = "<b>;[x]";\n' });
  assert.strictEqual(joined.joined, '<style>\nb{color:red}\n\n</style><script>\nvar a = "<b>;[x]";\n\n</script>\n');
  const missing = joinPage(page, { 'kit.css': '' });
  assert.strictEqual(missing.ok, false);
  assert.match(missing.output, /part\/a\.js does not exist/);
  const nested = joinPage(page, { 'kit.css': '', 'part/a.js': '<!--@include kit.css-->\n' });
  assert.strictEqual(nested.ok, false);
  assert.match(nested.output, /include marker is left/);
});

test('the colour check finds a custom property without a plain colour before it', () => {
  const css = '<style>a{color:#111;color:var(--fg)}b{border:1px solid var(--line)}c{--x:1;background:#fff;color:var(--fg)}</style>';
  assert.deepStrictEqual(unguardedVariables(css), ['border:1px solid var(--line)', 'color:var(--fg)']);
});

test('the syntax check rejects what Chrome 49 cannot run', () => {
  const rejected = ['async function f() {}', 'a?.b', 'a ?? b', 'x = 2 ** 3', 'x = {...y}', 'for await (const a of b) {}'];
  for (const code of rejected) {
    assert.throws(() => acorn.parse(code, { ecmaVersion: 2015, sourceType: 'script' }), SyntaxError, code);
  }
  const flagged = ['"x".padStart(3)', 'Object.values(o)', 'Object.entries(o)', '[[1]].flat()', 'new AbortController()',
    'document.querySelectorAll("a").forEach(f)', 'el.append(x)'];
  for (const code of flagged) {
    const ast = acorn.parse(code, { ecmaVersion: 2015, sourceType: 'script', locations: true });
    assert.strictEqual(missingApis(ast).length, 1, code);
  }
  const allowed = 'var a = [1].map(function (x) { return x; }); Object.keys(a); [].forEach(f); new EventSource("/e");';
  assert.deepStrictEqual(missingApis(acorn.parse(allowed, { ecmaVersion: 2015, locations: true })), []);
});
