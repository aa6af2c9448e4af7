// ---- countdown: the top bar badge and the one beside the contract table ----
function countdownText(s) {
  var left = s ? kit.secondsLeft(s.timerEndAt) : 0;
  return left ? (s.timerLabel || '倒计时') + ' ' + kit.clock(left) : '';
}

function tickCountdown() {
  var text = countdownText(latestView()), ids = ['countdown', 'draftClock'];
  for (var i = 0; i < ids.length; i++) {
    var el = byId(ids[i]);
    kit.setText(el, text);
    kit.show(el, !!text);
  }
}

// ---- controls ----
function selectTab(kind) {
  for (var k in REGISTER_FORMS) {
    if (kit.has(REGISTER_FORMS, k)) kit.show(byId('form_' + k), k === kind);
  }
  var tabs = document.querySelectorAll('[data-tab]');
  for (var i = 0; i < tabs.length; i++) tabs[i].className = tabs[i].getAttribute('data-tab') === kind ? 'on' : '';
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
  submit_bids: function (b) {
    var body = {};
    for (var i = 1; i <= 4; i++) { body['qtyP' + i] = field('f_qP' + i); body['priceP' + i] = field('f_pP' + i); }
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
  kit.onRelease(redraw);
  selectTab('solo');
  syncNameRows();
  kit.everyHalfSecond(tickCountdown);
  openStream();
}

init();
