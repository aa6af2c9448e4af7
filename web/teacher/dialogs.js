// ---- dialogs: company detail, rules, custom events, roster ----
function openDialog(id) { kit.openDialog($(id), function () { closeDialog(id); }); }
function closeDialog(id) { kit.closeDialog($(id)); }

var detailSeq = 0;
function openDetail(id) {
  var seq = ++detailSeq;
  var body = $('detailBody');
  body.innerHTML = '<p class="muted">正在加载企业明细...</p>';
  openDialog('dlgDetail');
  kit.request('GET', '/api/teacher/company?id=' + encodeURIComponent(id), null, {}, function (r, text) {
    if (seq !== detailSeq) return;
    body.innerHTML = r ? detailHTML(r) : '<p class="bankrupt">' + esc(text || REQUEST_FAILED) + '</p>';
    if (r && r.ok) drawTrends(body, list(r.history));
  });
}
function detailHTML(r) {
  if (!r.ok) return '<p class="bankrupt">' + esc(r.msg) + '</p>';
  var ra = r.ratios || {};
  var log = list(r.log).slice().reverse();
  var audit = list(r.audit).slice(-30).reverse();
  return '<h2>' + esc(r.name) + '（综合分 ' + num(r.score) + '）</h2><div class="row">' +
    (r.waiting ? '<span class="badge amber">' + WAITING + '</span>' : '') +
    ['总资产 ' + num(r.totalAssets) + '万', '负债 ' + num(r.totalLiab) + '万',
      '权益 ' + num(r.equity) + '万 (实收' + num(r.paidInCapital) + '+未分' + num(r.retained) + ')',
      '负债率 ' + num(ra.debtRatio) + '%', 'ROE ' + num(ra.roe) + '%', '平账率 ' + num(ra.reportAcc) + '%'
    ].map(function (t) { return '<span class="badge">' + t + '</span>'; }).join('') +
    '</div><h3>经营趋势（每期期末，单位：万）</h3><div class="trends">' + TREND_FIGURES.map(function (f) {
      return '<div class="trend"><div class="cap">' + f[1] + '</div><div class="chart" data-figure="' + f[0] + '"></div></div>';
    }).join('') + '</div>' + trendTableHTML(list(r.history)) + reportRecordHTML(r.reportRecord) +
    '<h3>经营流水（共 ' + log.length + ' 条）</h3><div class="lines" tabindex="0" role="region" aria-label="经营流水">' +
    log.map(function (l) { return '<div>' + esc(l) + '</div>'; }).join('') +
    '</div><h3>操作审计轨迹（最近30条）</h3><div class="lines" tabindex="0" role="region" aria-label="操作审计轨迹">' +
    audit.map(function (a) {
      return '<div>[' + esc(a.at) + '] ' + esc(a.role) + '(' + esc(a.actor) + ') ' + esc(a.action) + ' - ' + esc(a.detail) + '</div>';
    }).join('') + '</div>';
}

// The charted figures as a table under the charts, for reading exact values
// and for screen readers.
function trendTableHTML(history) {
  if (!history.length) return '';
  return '<details class="data"><summary>查看趋势数据表</summary><table class="ct"><caption class="sr-only">经营趋势（每期期末，单位：万）</caption>' +
    '<thead><tr><th scope="col">期间</th>' + TREND_FIGURES.map(function (f) { return '<th scope="col">' + f[1] + '</th>'; }).join('') +
    '</tr></thead><tbody>' + history.map(function (h) {
      return '<tr><th scope="row">' + esc(h.label) + '</th>' + TREND_FIGURES.map(function (f) {
        return '<td>' + (kit.has(h, f[0]) ? num(h[f[0]]) : '—') + '</td>';
      }).join('') + '</tr>';
    }).join('') + '</tbody></table></details>';
}

// The verdicts of the company's report checks and, per report item, how
// often it was wrong.
function reportRecordHTML(rec) {
  var head = '<h3>报表核验记录</h3>';
  if (!rec || !(num(rec.checks) > 0)) return head + '<p class="muted">暂无报表核验记录</p>';
  var badges = ['提交核验 ' + num(rec.checks) + ' 次', '通过 ' + num(rec.passes) + ' 次', '首违提示 ' + num(rec.warnings) + ' 次',
    '罚款 ' + num(rec.fines) + ' 次（累计 ' + num(rec.fineTotal) + '万）'];
  return head + '<div class="row">' + badges.map(function (t) { return '<span class="badge">' + t + '</span>'; }).join('') +
    '</div><table class="ct items"><thead><tr><th scope="col">报表科目</th><th scope="col">填错次数</th><th scope="col">核验次数</th><th scope="col">填错率</th></tr></thead><tbody>' +
    list(rec.items).map(function (it) {
      var checked = num(it.checked), wrong = num(it.wrong);
      return '<tr' + (wrong > 0 ? ' class="miss"' : '') + '><td>' + esc(it.name) + '</td><td>' + wrong + '</td><td>' + checked +
        '</td><td>' + (checked > 0 ? kit.pct(wrong, checked) + '%' : '—') + '</td></tr>';
    }).join('') + '</tbody></table>';
}

// Small charts of the company's figures at each period end, from its history rows.
function drawTrends(body, history) {
  var dark = document.body.classList.contains('dark');
  var labels = history.map(function (h) { return kit.str(h.label); });
  Array.prototype.forEach.call(body.querySelectorAll('.chart[data-figure]'), function (el, i) {
    var figure = el.getAttribute('data-figure');
    QintaraCharts.trend(el, labels, history.map(function (h) { return kit.has(h, figure) ? num(h[figure]) : null; }), {
      width: Math.max(120, el.clientWidth), height: 130, font: 11, colour: TREND_COLOURS[i % TREND_COLOURS.length],
      grid: dark ? '#39424d' : '#e3e8ee', zero: dark ? '#9aa5b0' : '#5b6670', muted: dark ? '#9aa5b0' : '#5b6670',
      text: dark ? '#e1e6eb' : '#1f2933', empty: '结算后显示', label: TREND_FIGURES[i % TREND_FIGURES.length][1] + '（万）'
    });
  });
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
