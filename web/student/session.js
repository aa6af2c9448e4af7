// ---- page variables: the page holds no game state beyond the last view ----
var kit = QintaraKit, esc = kit.esc, n = kit.num, list = kit.list, byId = kit.byId;
var page = {
  token: '',
  state: null,        // the last student view drawn
  stream: null,       // the live view of the open event stream
  lastPopAt: 0,       // broadcastAt of the last pop-up shown
  panelKey: '',       // period and stage the stage panel's inputs were made for
  forecast: [],       // the last non-empty forecast
  fullLog: null, logSig: '',
  seats: {},          // the class list for logging back in: company id -> seated roles
  peer: null, peerKey: ''  // the stars this student gave each team mate, and for which team
};

// ---- markup helpers ----
function badge(text, cls) { return '<span class="badge ' + (cls || '') + '">' + esc(text) + '</span>'; }
// A bar of a percentage; the figure itself stands in the text beside it.
function meter(p) { return '<div class="meter" aria-hidden="true"><i style="width:' + p + '%"></i></div>'; }
// The head cells of a table's first row.
function headRow(names) { return '<tr>' + names.map(function (x) { return '<th scope="col">' + esc(x) + '</th>'; }).join('') + '</tr>'; }
function sumQty(me, keys) { var t = 0; for (var i = 0; i < keys.length; i++) t += n(me[keys[i]]); return t; }

// ---- the view's rules: every rule number and list the page shows comes from its
// rule book (ruleBook), its rules record and its line kinds ----
function ruleBook(s) { return s && s.ruleBook && typeof s.ruleBook === 'object' ? s.ruleBook : {}; }
// The products the class's market has, in catalog order.
function products(book) { return list(book.products).filter(function (p) { return p.offered; }); }
// The name of a kind of line; its code for a kind the view does not list.
function lineName(s, code) {
  var kinds = list(s.lineKinds);
  for (var i = 0; i < kinds.length; i++) if (kinds[i].kind === code) return kinds[i].label;
  return code;
}
// How the credit penalty cuts the loan limits, in words.
function limitCutText(divisor) { return divisor === 2 ? '减半' : '降为 1/' + divisor; }

// A number input: its value attribute only fills a new field; a redraw never
// touches what the student typed into it. `name` is what a screen reader
// calls it where no label stands beside it (inputs in a table row).
function numInput(id, def, min, max, name) {
  return '<input type="number" class="num" id="' + id + '" min="' + min + '" max="' + max + '" value="' + esc(def) + '"' +
    (name ? ' aria-label="' + esc(name) + '"' : '') + '>';
}
// A label tied to its field.
function labelFor(id, text) { return '<label for="' + id + '">' + esc(text) + '</label>'; }
// The whole number in a field, 0 when empty; def when the field is not drawn.
function field(id, def) {
  var el = byId(id);
  if (!el) return def === undefined ? 0 : def;
  var v = parseInt(el.value, 10);
  return isNaN(v) ? 0 : v;
}

// A command button. Its key (command and parameter) is held while the
// command is in flight, and the button is drawn disabled meanwhile.
function commandKey(cmd, param) { return cmd + ':' + (param === undefined || param === null ? '' : param); }
function keyOf(button) { return commandKey(button.getAttribute('data-cmd'), button.getAttribute('data-p') || button.getAttribute('data-id')); }
function btn(cmd, label, o) {
  o = o || {};
  var h = '<button type="button" data-cmd="' + cmd + '"', param = o.p;
  if (o.p !== undefined) h += ' data-p="' + esc(o.p) + '"';
  if (o.id !== undefined) { param = n(o.id); h += ' data-id="' + param + '"'; }
  if (o.n !== undefined) h += ' data-n="' + n(o.n) + '"';
  if (o.cls) h += ' class="' + o.cls + '"';
  if (o.pressed !== undefined) h += ' aria-pressed="' + (o.pressed ? 'true' : 'false') + '"';
  if (o.name) h += ' aria-label="' + esc(o.name) + '"';
  if (o.disabled) h += ' disabled';
  else if (kit.busy(commandKey(cmd, param))) h += kit.busyMark;
  return h + '>' + esc(label) + '</button>';
}

// ---- requests ----
// Sends a request and passes its reply envelope on, or null after showing
// the network error notice.
function request(method, url, body, done) {
  kit.request(method, url, body, {}, function (reply) {
    if (!reply) kit.notice(NET_ERROR, true);
    done(reply);
  });
}

// Sends an action of the company from a button; the reply is only shown,
// every change arrives with the next view.
function act(button, action, fields) {
  var body = { token: page.token, action: action };
  for (var k in fields) if (kit.has(fields, k)) body[k] = fields[k];
  kit.guard(keyOf(button), button, function (settled) {
    request('POST', '/api/act', body, function (r) {
      settled();
      if (r) kit.notice(r.msg, !r.ok);
    });
  });
}

function register(kind, button) {
  var form = REGISTER_FORMS[kind], body = { action: form.action };
  for (var i = 0; i < form.fields.length; i++) {
    var key = form.fields[i], row = byId(kind + '_nameRow');
    body[key] = key === 'compName' && row && row.style.display === 'none' ? '' : byId(kind + '_' + key).value;
  }
  // Back in by the seat picked from the class list, when one is picked.
  if (kind === 'relogin' && byId('relogin_company').value) {
    body = { action: form.action, compId: byId('relogin_company').value, role: byId('relogin_role').value, pin: byId('relogin_pin').value };
  }
  // One key for all four forms: a second submit, from any form, waits for the first.
  kit.guard('register', button, function (settled) {
    request('POST', '/api/register', body, function (r) {
      settled();
      if (!r) return;
      kit.notice(r.msg, !r.ok);
      if (r.ok && r.token) {
        setToken(String(r.token));
        openStream();
      }
    });
  });
}

// Loads the whole log: from its button (guarded, with notices) or quietly
// when the log changed while the whole of it is shown.
function loadLogs(button) {
  function run(settled) {
    request('GET', '/api/logs?token=' + encodeURIComponent(page.token), null, function (r) {
      settled();
      if (!r) return;
      if (!r.ok) { if (button) kit.notice(r.msg, true); return; }
      page.fullLog = list(r.log);
      if (button) kit.notice('已加载全部 ' + page.fullLog.length + ' 条经营流水', false);
      redrawLog();
    });
  }
  if (button) kit.guard(keyOf(button), button, run);
  else run(function () {});
}

// ---- login token and event stream ----
function setToken(t) {
  page.token = t;
  if (t) kit.storeSet('erp_token', t); else kit.storeDel('erp_token');
  page.state = null;
  page.fullLog = null;
  page.panelKey = '';
}

function setConnected(on) {
  kit.show(byId('reconnect'), !on);
  var mark = byId('connMark');
  mark.textContent = on ? '实时连接' : '重连中...';
  mark.className = 'badge ' + (on ? 'live' : 'lost');
}

function openStream() {
  if (page.stream) page.stream.close();
  page.stream = null;
  if (!window.EventSource) return;
  page.stream = kit.liveView('/events?token=' + encodeURIComponent(page.token), { delay: 180, render: render, connection: setConnected });
}

// The newest view received, drawn or not yet.
function latestView() { return page.stream ? page.stream.view() : null; }
