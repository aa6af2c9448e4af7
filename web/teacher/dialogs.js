// ---- dialogs: company detail, rules, custom events, roster ----
function openDialog(id) { kit.show($(id), true); }
function closeDialog(id) { kit.show($(id), false); }

var detailSeq = 0;
function openDetail(id) {
  var seq = ++detailSeq;
  var body = $('detailBody');
  body.innerHTML = '<p class="muted">正在加载企业明细...</p>';
  openDialog('dlgDetail');
  kit.request('GET', '/api/teacher/company?id=' + encodeURIComponent(id), null, {}, function (r, text) {
    if (seq !== detailSeq) return;
    body.innerHTML = r ? detailHTML(r) : '<p class="bankrupt">' + esc(text || REQUEST_FAILED) + '</p>';
  });
}
function detailHTML(r) {
  if (!r.ok) return '<p class="bankrupt">' + esc(r.msg) + '</p>';
  var ra = r.ratios || {};
  var log = list(r.log).slice().reverse();
  var audit = list(r.audit).slice(-30).reverse();
  return '<h2>' + esc(r.name) + '（综合分 ' + num(r.score) + '）</h2><div class="row">' +
    ['总资产 ' + num(r.totalAssets) + '万', '负债 ' + num(r.totalLiab) + '万',
      '权益 ' + num(r.equity) + '万 (实收' + num(r.paidInCapital) + '+未分' + num(r.retained) + ')',
      '负债率 ' + num(ra.debtRatio) + '%', 'ROE ' + num(ra.roe) + '%', '平账率 ' + num(ra.reportAcc) + '%'
    ].map(function (t) { return '<span class="badge">' + t + '</span>'; }).join('') +
    '</div><h3>经营流水（共 ' + log.length + ' 条）</h3><div class="lines">' +
    log.map(function (l) { return '<div>' + esc(l) + '</div>'; }).join('') +
    '</div><h3>操作审计轨迹（最近30条）</h3><div class="lines">' +
    audit.map(function (a) {
      return '<div>[' + esc(a.at) + '] ' + esc(a.role) + '(' + esc(a.actor) + ') ' + esc(a.action) + ' - ' + esc(a.detail) + '</div>';
    }).join('') + '</div>';
}

function openRules() {
  var r = (doc && doc.rules) || {};
  $('rulesForm').innerHTML = RULE_NUMBERS.map(function (f) {
    return '<label class="f"><span>' + f[1] + '</span><input type="number" data-rule="' + f[0] + '" value="' + num(r[f[0]]) + '"></label>';
  }).join('') + RULE_FLAGS.map(function (f) {
    return '<div><label><input type="checkbox" data-flag="' + f[0] + '"' + (r[f[0]] ? ' checked' : '') + '> ' + f[1] + '</label></div>';
  }).join('');
  openDialog('dlgRules');
}
function saveRules(el) {
  var rules = JSON.parse(JSON.stringify((doc && doc.rules) || {}));
  RULE_NUMBERS.forEach(function (f) {
    rules[f[0]] = Math.trunc(num(document.querySelector('[data-rule="' + f[0] + '"]').value));
  });
  RULE_FLAGS.forEach(function (f) { rules[f[0]] = document.querySelector('[data-flag="' + f[0] + '"]').checked; });
  command('update_rules', el, { cmd: 'update_rules', rules: rules });
  closeDialog('dlgRules');
}

// ---- prompts behind the company row buttons ----
function adjustCash(c, key, el) {
  var a = window.prompt('请输入对「' + c.name + '」的资金调整金额（正数为奖补，负数为扣除，单位：万）：', '10');
  if (a === null) return;
  var reason = window.prompt('请填写行政调整理由（将记入营业外收支与流水）：', '课堂表现加分');
  if (reason === null || !reason.trim()) return;
  var t = a.trim();
  var amount = /^[-+]?\d+$/.test(t) ? Math.max(INT_MIN, Math.min(INT_MAX, parseInt(t, 10))) : null;
  command(key, el, { cmd: 'adjust_cash', compId: c.id, n: amount, reason: reason });
}
function resetPin(c, key, el) {
  var role = window.prompt('请输入要重置口令的角色（CEO / CFO / CMO）：', 'CEO');
  if (role === null || !role.trim()) return;
  command(key, el, { cmd: 'reset_pin', compId: c.id, role: role.trim().toUpperCase(), pin: DEFAULT_PIN });
}
