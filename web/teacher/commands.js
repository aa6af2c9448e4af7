// ---- console state and teacher commands ----
var kit = QintaraKit, esc = kit.esc, num = kit.num, list = kit.list, $ = kit.byId;
var stream = null;  // the live teacher document
var doc = null;     // the teacher document drawn last
var dismissedNotice = '';  // the start-up notice the teacher closed

function findCompany(id) {
  var cs = list(doc && doc.companies);
  for (var i = 0; i < cs.length; i++) if (cs[i].id === id) return cs[i];
  return null;
}

// Sends one command and calls done(reply) with its envelope, or done(null)
// after showing why there is none. The command carries the console token of
// the newest teacher document. While the connection is down, or back but its
// first document (with the token of a restarted server) has not come yet,
// the command waits for that document, at most SEND_WAIT_MS.
var SEND_WAIT_MS = 15000;
function send(body, done) {
  stream.whenUp(function (view) {
    if (!view) { kit.notice(REQUEST_FAILED, true); done(null); return; }
    kit.request('POST', '/api/teacher', body, { 'X-CSRF-Token': kit.str(view.csrf) }, function (reply, text) {
      if (!reply) kit.notice(text || REQUEST_FAILED, true);
      done(reply);
    });
  }, SEND_WAIT_MS);
}

// Sends a command while holding its key (and disabling the element, when
// given), shows the reply and then runs after(reply), with null for a failed
// request.
function command(key, el, body, after) {
  kit.guard(key, el, function (settled) {
    send(body, function (r) {
      settled();
      if (r) kit.notice(r.msg, !r.ok);
      if (after) after(r);
    });
  });
}

// Commands that may ask for consent: the question is put to the teacher and
// the command is re-sent with force on yes; the key is held until the end.
function confirmFlow(key, el, name) {
  kit.guard(key, el, function (settled) {
    function attempt(force) {
      send({ cmd: name, force: force }, function (r) {
        var asks = !!r && !r.ok && !!r.needConfirm;
        if (asks && window.confirm(r.msg)) return attempt(true);
        settled();
        if (r && !asks) kit.notice(r.msg, !r.ok);
      });
    }
    attempt(false);
  });
}

function phaseLabel(p) { return kit.has(PHASES, p) ? PHASES[p] : kit.str(p); }
function flowCaption(d) {
  if (num(d.year) === 0) return '▶ 开启第 1 期';
  if (d.marketPhase === 'idle') return '▶ 开启市场（轮流挑单）';
  if (d.marketPhase === 'draft') return '▶ 进入尾货自由竞价';
  if (d.marketPhase === 'bidding') return '▶ 结算竞价并进入财报期';
  return '▶ 开启下一期';
}
// The primary flow button: one key whatever the phase, so a double click
// never starts the next step of the cycle too.
function flowAction(d, el) {
  if (num(d.year) === 0 || d.marketPhase === 'closed') return confirmFlow('flow', el, 'next_period');
  if (d.marketPhase === 'idle') return confirmFlow('flow', el, 'start_market');
  if (d.marketPhase === 'draft') return command('flow', el, { cmd: 'force_bidding' });
  if (d.marketPhase === 'bidding') return command('flow', el, { cmd: 'settle_market' });
  return confirmFlow('flow', el, 'next_period');
}
