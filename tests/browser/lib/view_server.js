// A small stand-in for the server side of a page: it serves the page as the
// real server serves it and hands the page exactly the views a check pushes,
// whole or as patches, so each stage and market phase can be drawn without
// playing a class up to it. It also records every API request the page sends.
'use strict';
const http = require('http');
const { servedPages } = require('./live_server');

async function startViewServer({ page = 'student.html', pin = '5068' } = {}) {
  const html = (await servedPages(undefined, pin))[page];
  const streams = new Set();
  const state = {
    doc: null,          // the view every stream receives
    refuse: false,      // drop new event-stream connections
    requests: [],       // { path, query, body } of every API request
    streamTokens: [],   // token of every event stream opened
    replies: {},        // path -> reply object
  };

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(html);
      return;
    }
    if (url.pathname === '/events') {
      if (state.refuse) { req.socket.destroy(); return; }
      state.streamTokens.push(url.searchParams.get('token'));
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache', Connection: 'keep-alive' });
      res.write('retry: 300\n');
      if (state.doc) res.write(`data: ${JSON.stringify(state.doc)}\n\n`);
      else res.write('\n');
      streams.add(res);
      req.on('close', () => streams.delete(res));
      return;
    }
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      let parsed = null;
      try { parsed = body ? JSON.parse(body) : null; } catch (e) { parsed = body; }
      state.requests.push({ path: url.pathname, query: Object.fromEntries(url.searchParams), body: parsed });
      const reply = state.replies[url.pathname];
      if (!reply) { res.writeHead(404, { 'Content-Type': 'text/plain' }); res.end('404 page not found\n'); return; }
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(JSON.stringify(reply));
    });
  });

  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const base = `http://127.0.0.1:${server.address().port}`;
      resolve({
        base,
        state,
        push(doc) {
          state.doc = doc;
          for (const res of streams) res.write(`data: ${JSON.stringify(doc)}\n\n`);
        },
        // A patch message: the given top-level keys, and $drop for keys to remove.
        pushPatch(patch) {
          for (const res of streams) res.write(`event: patch\ndata: ${JSON.stringify(patch)}\n\n`);
        },
        dropStreams() { for (const res of streams) res.socket.destroy(); streams.clear(); },
        lastRequest(p) { return state.requests.filter((r) => r.path === p).pop(); },
        close() {
          for (const res of streams) res.socket.destroy();
          return new Promise((r) => server.close(() => r()));
        },
      });
    });
  });
}

module.exports = { startViewServer };
