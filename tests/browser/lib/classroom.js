// A class played against the real server from outside the page under test:
// the teacher's commands with the console token, students' registrations and
// actions through the API, and a busy classmate who keeps the class changing.
'use strict';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The first document of an event stream.
async function firstDocument(base, query) {
  const ctrl = new AbortController();
  const res = await fetch(`${base}/events?${query}`, { signal: ctrl.signal });
  const reader = res.body.getReader();
  let buf = '';
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return null;
      buf += Buffer.from(value).toString('utf8');
      const m = /^data: (.*)\n\n/m.exec(buf);
      if (m) return JSON.parse(m[1]);
    }
  } finally {
    ctrl.abort();
  }
}

class Classroom {
  constructor(base) { this.base = base; this.csrf = null; this.lastAct = 0; }

  async post(path, body, headers = {}) {
    const res = await fetch(this.base + path, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body) });
    return res.json();
  }

  async teacher(cmd) {
    if (!this.csrf) this.csrf = (await firstDocument(this.base, 'role=teacher')).csrf;
    return this.post('/api/teacher', cmd, { 'X-CSRF-Token': this.csrf });
  }

  // A teacher command that must succeed.
  async command(cmd) {
    const r = await this.teacher(cmd);
    if (!r.ok) throw new Error(`${cmd.cmd}: ${r.msg}`);
    return r;
  }

  async register(body) { return this.post('/api/register', body); }

  // A student action, spaced out by the server's limit of one per 120 ms.
  // The space runs from the last answer: a loaded server may take an action
  // well after it was sent, and the limit counts from when it took it.
  async act(token, action, fields = {}) {
    const wait = this.lastAct + 130 - Date.now();
    if (wait > 0) await sleep(wait);
    try {
      return await this.post('/api/act', { token, action, ...fields });
    } finally {
      this.lastAct = Date.now();
    }
  }

  // The companies of the class as the console lists them.
  async companies() { return (await firstDocument(this.base, 'role=teacher')).companies; }

  async detail(id) { return (await fetch(`${this.base}/api/teacher/company?id=${id}`)).json(); }

  // The report that matches the company's books, read from the teacher's detail.
  async rightReport(id) {
    const d = await this.detail(id);
    const l = d.ledger;
    const expenses = ['rdAndIso', 'marketDevCost', 'adSpend', 'fixedAndMaint', 'factoryRent', 'storage', 'interest', 'discountFee', 'depreciation']
      .reduce((t, k) => t + l[k], 0);
    return { repRev: l.revenue, repCogs: l.cogs, repExp: expenses, repNonOp: l.disposalGain + l.nonOpIncome - l.nonOpExpense,
      repProfit: l.netProfit, repAssets: d.totalAssets, repLiab: d.totalLiab, repEquity: d.paidInCapital + d.retained };
  }

  // Moves a company's cash by one 万 up and down, `perSecond` times a second,
  // until stopped; stop() tells how many changes went through, and at what rate.
  busyClassmate(compId, perSecond) {
    let running = true, changes = 0, sign = 1;
    const started = Date.now();
    const loop = (async () => {
      while (running) {
        const tickAt = Date.now();
        const r = await this.teacher({ cmd: 'adjust_cash', compId, n: sign, reason: '课堂表现加分' });
        if (r.ok) changes++;
        sign = -sign;
        await sleep(Math.max(0, 1000 / perSecond - (Date.now() - tickAt)));
      }
    })();
    return {
      async stop() {
        running = false;
        await loop;
        const seconds = (Date.now() - started) / 1000;
        return { changes, perSecond: changes / seconds };
      },
    };
  }
}

module.exports = { Classroom, firstDocument, sleep };
