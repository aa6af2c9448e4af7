// ---- countdown: the top bar badge and the one beside the contract table ----
// A draft turn whose countdown the teacher holds shows the time it keeps.
function countdownText(s) {
  var left = s ? kit.secondsLeft(s.timerEndAt) : 0, held = s ? n(s.draftHeldRem) : 0;
  if (left) return (s.timerLabel || '倒计时') + ' ' + kit.clock(left);
  return held > 0 ? (s.timerLabel || '倒计时') + ' 已暂停 ' + kit.clock(held) : '';
}

function tickCountdown() {
  var s = latestView(), text = countdownText(s), ids = ['countdown', 'draftClock'];
  for (var i = 0; i < ids.length; i++) {
    var el = byId(ids[i]);
    kit.setText(el, text);
    kit.show(el, !!text);
  }
  announceCountdown(s);
}

// ---- controls ----
// The registration tabs: the chosen one is marked for screen readers and is
// the only one in the Tab order; the arrow keys, Home and End choose another.
function selectTab(kind) {
  for (var k in REGISTER_FORMS) {
    if (kit.has(REGISTER_FORMS, k)) kit.show(byId('form_' + k), k === kind);
  }
  var tabs = document.querySelectorAll('[data-tab]');
  for (var i = 0; i < tabs.length; i++) {
    var on = tabs[i].getAttribute('data-tab') === kind;
    tabs[i].className = on ? 'on' : '';
    tabs[i].setAttribute('aria-selected', on ? 'true' : 'false');
    tabs[i].setAttribute('tabindex', on ? '0' : '-1');
  }
  if (kind === 'relogin') loadSeats(null);
}

function onTabKey(ev) {
  var t = ev.target;
  if (!t || !t.getAttribute || t.getAttribute('role') !== 'tab') return;
  var tabs = Array.prototype.slice.call(document.querySelectorAll('[role="tab"]')), i = tabs.indexOf(t);
  var to = { 37: i - 1, 39: i + 1, 36: 0, 35: tabs.length - 1 }[ev.keyCode];
  if (to === undefined) return;
  ev.preventDefault();
  var next = tabs[(to + tabs.length) % tabs.length];
  selectTab(next.getAttribute('data-tab'));
  next.focus();
}

// ---- the class list for logging back in: pick the company, then the seat ----
function fillSeatRoles() {
  var seats = list(page.seats[byId('relogin_company').value]), h = '';
  for (var i = 0; i < seats.length; i++) h += '<option value="' + esc(seats[i]) + '">' + esc(SEAT_NAME[seats[i]] || seats[i]) + '</option>';
  byId('relogin_role').innerHTML = h || '<option value="">（请先选择公司）</option>';
}

// Loads the class list: when the tab opens (quietly: the name fields still
// work without it) or from its button (with a notice when it fails).
function loadSeats(button) {
  function run(settled) {
    kit.request('GET', '/api/seats', null, {}, function (r) {
      settled();
      if (!r || !r.ok) {
        if (button) kit.notice(r ? r.msg : NET_ERROR, true);
        return;
      }
      var companies = list(r.companies).slice().sort(function (a, b) { return kit.str(a.name).localeCompare(kit.str(b.name), 'zh-CN'); });
      var sel = byId('relogin_company'), kept = sel.value;
      var h = '<option value="">请选择本公司（共 ' + companies.length + ' 家）</option>';
      page.seats = {};
      for (var i = 0; i < companies.length; i++) {
        page.seats[String(n(companies[i].id))] = list(companies[i].seats);
        h += '<option value="' + n(companies[i].id) + '">' + esc(companies[i].name) + '</option>';
      }
      sel.innerHTML = h;
      if (kit.has(page.seats, kept)) sel.value = kept;
      fillSeatRoles();
      if (button) kit.announce('名单已更新，共 ' + companies.length + ' 家企业');
    });
  }
  if (button) kit.guard('loadSeats', button, run);
  else run(function () {});
}

function syncNameRows() {
  kit.show(byId('trio_nameRow'), byId('trio_role').value === 'CEO');
  kit.show(byId('join_nameRow'), byId('join_role').value === 'CEO');
}

function logout() {
  setToken('');
  page.forecast = [];
  closeModal();
  showCompanyView(false);
  openStream();
}

function attr(b, name) { return n(b.getAttribute(name)); }
function simple(action) { return function (b) { act(b, action, {}); }; }
function withParam(action) { return function (b) { act(b, action, { strParam: b.getAttribute('data-p') }); }; }
function buyRaw(action) {
  return function (b) { var p = b.getAttribute('data-p'); act(b, action, { strParam: p, n: field(p === 'R2' ? 'f_r2' : 'f_r1') }); };
}

var COMMANDS = {
  tab: function (b) { selectTab(b.getAttribute('data-tab')); },
  rules: showRules,
  statements: showStatements,
  theme: kit.toggleTheme,
  logout: logout,
  print: function () { window.print(); },
  closeModal: closeModal,
  loadLogs: function (b) { loadLogs(b); },
  loadSeats: function (b) { loadSeats(b); },
  foldLogs: function () { page.fullLog = null; redrawLog(); },
  rate_peer: ratePeer,
  borrow_short: function (b) { act(b, 'borrow_short', { n: field('f_amt') }); },
  borrow_long: function (b) { act(b, 'borrow_long', { n: field('f_amt'), term: field('f_term') }); },
  discount_ar: simple('discount_ar'),
  repay_loan: function (b) { act(b, 'repay_loan', { loanId: attr(b, 'data-id'), n: attr(b, 'data-n') }); },
  finish_stage1: simple('finish_stage1'),
  build_line: withParam('build_line'),
  buy_factory: simple('buy_factory'),
  sell_line: function (b) {
    if (window.confirm('确定变卖 #' + attr(b, 'data-id') + ' 生产线吗？变卖后不可撤销。')) act(b, 'sell_line', { lineId: attr(b, 'data-id') });
  },
  invest_rd: withParam('invest_rd'),
  invest_market: withParam('invest_market'),
  buy_raw: buyRaw('buy_raw'),
  buy_raw_urgent: buyRaw('buy_raw_urgent'),
  produce: function (b) { act(b, 'produce', { strParam: b.getAttribute('data-p'), n: field('f_prod') }); },
  finish_stage2: simple('finish_stage2'),
  lock_ad: function (b) { act(b, 'lock_ad', { n: field('f_ad') }); },
  pick_contract: function (b) { act(b, 'pick_contract', { n: attr(b, 'data-id') }); },
  skip_draft: simple('skip_draft'),
  // Every product's offer is sent; a product the market does not have has no fields and offers 0.
  submit_bids: function (b) {
    var body = {}, ps = list(ruleBook(page.state).products);
    for (var i = 0; i < ps.length; i++) { body['qty' + ps[i].code] = field('f_q' + ps[i].code); body['price' + ps[i].code] = field('f_p' + ps[i].code); }
    act(b, 'submit_bids', body);
  },
  submit_report: function (b) {
    var body = {}, all = REPORT_FIELDS.concat(BALANCE_FIELDS);
    for (var i = 0; i < all.length; i++) body[all[i][0]] = field('f_' + all[i][0]);
    act(b, 'submit_report', body);
  }
};

function onClick(ev) {
  var t = ev.target;
  if (t && t.id === 'modal') { closeModal(); return; }
  while (t && t.getAttribute && !t.getAttribute('data-cmd')) t = t.parentNode;
  if (!t || !t.getAttribute || t.disabled || kit.busy(keyOf(t))) return;
  var fn = COMMANDS[t.getAttribute('data-cmd')];
  if (fn) { ev.preventDefault(); fn(t); }
}

function onInput(ev) {
  var t = ev.target;
  if (!t || !t.id) return;
  if (t.id === 'f_r1' || t.id === 'f_r2' || t.id === 'f_prod') updatePreviews();
  if (t.id === 'trio_role' || t.id === 'join_role') syncNameRows();
  if (t.id === 'relogin_company' && ev.type === 'change') fillSeatRoles();
}

function onSubmit(ev) {
  var form = ev.target, kind = form && form.getAttribute && form.getAttribute('data-form');
  if (!kind) return;
  ev.preventDefault();
  register(kind, form.querySelector('button[type="submit"]'));
}

// A teacher's demonstration link carries the seat's token once; it is kept
// and the address is cleaned so that a reload or a shared link does not reuse it.
function takeDemoToken() {
  var query = window.location.search.replace(/^\?/, '');
  if (!query) return;
  var parts = query.split('&');
  for (var i = 0; i < parts.length; i++) {
    var eq = parts[i].indexOf('=');
    if (eq < 0 || parts[i].slice(0, eq) !== 'demo_token') continue;
    var v = '';
    try { v = decodeURIComponent(parts[i].slice(eq + 1).replace(/\+/g, ' ')); } catch (e) { v = ''; }
    if (v) { page.token = v; kit.storeSet('erp_token', v); }
  }
  if (window.history && window.history.replaceState) {
    window.history.replaceState(null, document.title, window.location.pathname + window.location.hash);
  }
}

function init() {
  kit.applyStoredTheme();
  page.token = kit.storeGet('erp_token');
  takeDemoToken();
  document.addEventListener('click', onClick, false);
  document.addEventListener('input', onInput, false);
  document.addEventListener('change', onInput, false);
  document.addEventListener('submit', onSubmit, false);
  document.addEventListener('keydown', onTabKey, false);
  kit.onRelease(redraw);
  selectTab('solo');
  syncNameRows();
  kit.everyHalfSecond(tickCountdown);
  openStream();
}

init();
