// Every built-in page must run on the lab computers' old browsers (Chrome 49):
// its inline scripts parse as ES2015 and call no browser API that Chrome 49
// lacks. Pages are self-contained: no script, style or image is fetched.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const acorn = require('acorn');

const WEB = path.join(__dirname, '..', '..', 'web');
const pages = fs.readdirSync(WEB).filter((f) => f.endsWith('.html')).sort();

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

for (const file of pages) {
  test(`${file}: inline scripts are ES2015 and use only what Chrome 49 has`, () => {
    const html = fs.readFileSync(path.join(WEB, file), 'utf8');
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

  test(`${file}: fetches nothing from elsewhere`, () => {
    const html = fs.readFileSync(path.join(WEB, file), 'utf8');
    const external = html.match(/<(?:script|img|iframe)\b[^>]*\bsrc\s*=\s*["']?(?:https?:)?\/\/[^>]*>|<link\b[^>]*\bhref\s*=\s*["']?(?:https?:)?\/\/[^>]*>|@import\b|url\(\s*["']?(?:https?:)?\/\//gi) || [];
    assert.deepStrictEqual(external, []);
  });
}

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
