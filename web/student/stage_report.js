// ---- stage 4: the financial report; stage 5: the period is complete ----
function stage4HTML(c) {
  var s = c.s, me = c.me, r = c.r, h = '<h3 tabindex="-1">第 4 阶段 · 财务编报核验</h3>';
  if (r.easyWorkbook) {
    var ledger = me.ledger || {};
    h += '<div class="bar-blue">自动底稿：' + esc(LEDGER_NAMES.map(function (x) { return x[1] + ' ' + n(ledger[x[0]]); }).join(' · ')) + '</div>';
  }
  h += '<table><caption class="sr-only">本期财务报表（单位：万）</caption>';
  for (var i = 0; i < REPORT_FIELDS.length; i++) {
    var f = REPORT_FIELDS[i];
    h += '<tr><td>' + labelFor('f_' + f[0], f[1]) + '</td><td>' + numInput('f_' + f[0], f[0] === 'repNonOp' ? 0 : '', -99999, 99999) + ' 万</td></tr>';
  }
  if (n(s.half) === n(c.book.periodsPerYear)) {
    h += '<tr><th colspan="2" scope="colgroup">年末资产负债表（所有者权益 = 实收资本 + 未分配利润）</th></tr>';
    for (var j = 0; j < BALANCE_FIELDS.length; j++) {
      var b = BALANCE_FIELDS[j];
      h += '<tr><td>' + labelFor('f_' + b[0], b[1]) + '</td><td>' + numInput('f_' + b[0], '', -99999, 99999) + ' 万</td></tr>';
    }
  }
  return h + '</table><div class="row">' + btn('submit_report', '提交财务报表核验', { cls: 'primary' }) + '</div>';
}

// A waiting company took no part in the open period (founded once its market
// had opened, rescued from bankruptcy, or still bankrupt): it starts with
// everyone at the next period, a bankrupt one once the teacher rescues it.
function stage5HTML(c) {
  if (c.me.waiting) {
    return '<h3 tabindex="-1">等待下一期开始</h3><div class="row">（' + esc(c.s.periodLabel || '') + '）' +
      (c.me.bankrupt ? WAITING_BANKRUPT : WAITING_NEXT) + '</div>';
  }
  var d = list(c.me.diagnoses), h = '<h3 tabindex="-1">本期经营已完结</h3><div class="row">（' + esc(c.s.periodLabel || '') + '）等待老师开启下一期经营。</div>';
  if (d.length) h += '<div class="bar-blue"><b>本期智能经营诊断与复盘建议：</b><ul>' + d.map(function (x) { return '<li>' + esc(x) + '</li>'; }).join('') + '</ul></div>';
  return h;
}
