// ---- pop-ups: the rules handbook and the statements ----
// Opens the pop-up with its title for screen readers; the focus moves into
// it and comes back to the button that opened it.
function openModal(html, printable, title) {
  byId('modalBody').innerHTML = html;
  byId('modal').querySelector('[role="dialog"]').setAttribute('aria-label', title);
  kit.show(byId('modalPrint'), printable);
  kit.toggleClass(document.body, 'modal-open', true);
  kit.openDialog(byId('modal'), closeModal);
}

function closeModal() {
  kit.closeDialog(byId('modal'));
  kit.toggleClass(document.body, 'modal-open', false);
}

function showRules() {
  var s = page.state;
  if (!s || !s.rules) { kit.notice('尚未收到班级数据，请稍候再试', true); return; }
  var r = s.rules, book = ruleBook(s), kinds = list(s.lineKinds), rows = '';
  var report = book.report || {}, penalty = book.creditPenalty || {};
  for (var i = 0; i < kinds.length; i++) {
    var k = kinds[i].kind;
    rows += '<tr><td>' + esc(kinds[i].label) + '</td><td>' + n(r[k + 'Cost']) + '万</td><td>' + n(kinds[i].capacity) + ' 件/期</td><td>' +
      n(kinds[i].maintenance) + '万/期</td><td>' + n(r[k + 'LifeYears']) + ' 年</td><td>' + n(r[k + 'Residual']) + '万</td><td>' + n(r[k + 'Install']) + ' 期</td></tr>';
  }
  openModal('<h2>规则手册</h2><div class="row">规则版本：<b>' + esc(r.presetLabel) + '</b></div>' +
    '<div class="row">开局：初始现金 ' + n(r.initCash) + '万，初始手动线 ' + n(r.initManualLines) + ' 条（实收资本 = 现金 + 产线原值）。</div>' +
    '<table>' + headRow(['生产线', '购置价', '产能', '维护费', '使用年限', '残值', '安装期']) + rows + '</table>' +
    '<div class="row">存货计价：原料、在制品与成品均按先进先出（FIFO）法结转成本，销售时按最早入库批次的历史成本计入营业成本。</div>' +
    '<div class="row">原料单价：R1 ' + n(r.r1Price) + '万/份，R2 ' + n(r.r2Price) + '万/份；固定费用 ' + n(r.fixedCost) + '万/期，仓储费 ' + n(r.storageFee) + '万/件·期。</div>' +
    '<div class="row">贷款：短期贷款额度 ' + n(r.shortLoanLimit) + '万，利率 ' + n(r.shortRatePct) + '%/期；长期贷款额度 ' + n(r.longLoanLimit) +
      '万，利率 ' + n(r.longRatePct) + '%/期；现金不足以支付刚性支出时系统强制借入紧急贷款，利率 ' + n(r.emergencyRatePct) +
      '%/期；应收账款贴现费率 ' + n(r.discountFeePct) + '%。</div>' +
    '<div class="row">税务：所得税率 ' + n(r.taxRatePct) + '%，按年度汇算，亏损可向后结转 ' + n(book.taxLossCarryYears) + ' 年弥补。</div>' +
    '<div class="row">报表核验：账实相符奖励 +' + n(report.reward) + '万（计入营业外收入）；一般核算误差罚款 ' + n(report.fine) +
      '万；少报收入、多报成本或年报资产负债表不平罚款 ' + n(report.seriousFine) + '万，并触发信用惩罚（下期贷款额度' +
      limitCutText(n(penalty.limitDivisor)) + '、利率 +' + n(penalty.ratePoints) + '%）。首期首次填错免罚，可改正重交。</div>', false, '规则手册');
}

function showStatements() {
  var s = page.state, me = s && s.me;
  if (!me) return;
  if (n(me.stage) === 4 && !me.reportDone) {
    openModal('<div class="bar-yellow">当前正处于【第 4 阶段：财务编报核验】，为保证实训考核公平，请先自行核对经营流水并提交本期财务报表，核验入账后即可查看本期完整财务三表与指标分析。</div>', false, '财务三表与指标');
    return;
  }
  var ra = me.ratios || {}, L = me.ledger || {}, d = list(me.diagnoses), expense = 0;
  for (var i = 0; i < EXPENSE_KEYS.length; i++) expense += n(L[EXPENSE_KEYS[i]]);
  var openProfit = n(me.equity) - n(me.paidInCapital) - n(me.retained);
  function line(k, v) { return '<tr><td>' + esc(k) + '</td><td>' + esc(v) + '万</td></tr>'; }
  function ratio(k, v) { return '<div class="ratio">' + esc(k) + '<b>' + esc(v) + '</b></div>'; }
  var h = '<h2>' + esc(me.name) + ' · 财务三表与指标</h2><div class="row">' + badge(s.periodLabel || '筹备期') + badge('综合分 ' + n(me.score), 'score') + '</div>';
  if (me.waiting) h += '<div class="bar-blue">' + esc(WAITING_STATEMENTS) + '</div>';
  if (d.length) h += '<div class="bar-blue"><b>本期智能经营诊断与复盘建议：</b><ul>' + d.map(function (x) { return '<li>' + esc(x) + '</li>'; }).join('') + '</ul></div>';
  h += '<div class="flex">' + ratio('流动比率', n(ra.currentRatio).toFixed(2)) + ratio('资产负债率', n(ra.debtRatio).toFixed(1) + '%') +
    ratio('净资产收益率 ROE', n(ra.roe).toFixed(1) + '%') + ratio('毛利率', n(ra.grossMargin).toFixed(1) + '%') + '</div>';
  h += '<h3>历年权益与现金走势</h3>' + chartSVG(list(me.history));
  h += '<div class="two"><div><h3>资产负债表</h3><table>' + line('货币资金', n(me.cash)) + line('应收账款', n(me.ar)) + line('存货', n(me.invValue)) +
    line('固定资产净值', n(me.fixedNet)) + line('资产总计', n(me.totalAssets)) + line('负债合计', n(me.totalLiab)) +
    line('实收资本', n(me.paidInCapital)) + line('未分配利润', n(me.retained)) + (openProfit ? line('本期未结转利润', openProfit) : '') +
    line('负债和所有者权益总计', n(me.totalLiab) + n(me.equity)) + '</table></div>';
  h += '<div><h3>本期利润表与现金流量</h3><table>' + line('营业收入', n(L.revenue)) + line('营业成本', n(L.cogs)) +
    line('期间费用及折旧', expense) + line('资产处置及营业外净额', n(L.disposalGain) + n(L.nonOpIncome) - n(L.nonOpExpense)) +
    line('所得税', n(L.tax)) + line('净利润', n(L.netProfit)) + line('经营活动现金净流量', n(L.opCashIn) - n(L.opCashOut)) +
    line('投资活动现金净流量', n(L.invCashNet)) + line('筹资活动现金净流量', n(L.finCashNet)) + '</table></div></div>';
  openModal(h, true, '财务三表与指标');
}

function chartSVG(hist) {
  if (!hist.length) return '<div class="muted">暂无历史数据（首期结算后生成）</div>';
  var W = 640, H = 220, left = 44, right = 16, top = 14, bottom = 30, max = 120, i;
  for (i = 0; i < hist.length; i++) max = Math.max(max, n(hist[i].equity), n(hist[i].cash));
  function x(k) { return hist.length === 1 ? (left + W - right) / 2 : left + k * (W - left - right) / (hist.length - 1); }
  function y(v) { var p = top + (H - top - bottom) * (1 - v / max); return Math.max(top, Math.min(H - bottom, p)); }
  function series(key, colour) {
    var pts = [], dots = '';
    for (var k = 0; k < hist.length; k++) {
      var px = x(k).toFixed(1), py = y(n(hist[k][key])).toFixed(1);
      pts.push(px + ',' + py);
      dots += '<circle cx="' + px + '" cy="' + py + '" r="3" fill="' + colour + '"/>';
    }
    return '<polyline fill="none" stroke="' + colour + '" stroke-width="2" points="' + pts.join(' ') + '"/>' + dots;
  }
  var last = hist[hist.length - 1];
  var summary = '历年权益与现金走势图，共 ' + hist.length + ' 期；最近一期（' + kit.str(last.label) + '）所有者权益 ' + n(last.equity) +
    '万，现金 ' + n(last.cash) + '万。数据见下方数据表。';
  var svg = '<svg width="' + W + '" height="' + H + '" viewBox="0 0 ' + W + ' ' + H + '" style="max-width:100%;height:auto" role="img" aria-label="' + esc(summary) + '">' +
    '<line x1="' + left + '" y1="' + (H - bottom) + '" x2="' + (W - right) + '" y2="' + (H - bottom) + '" stroke="#999"/>' +
    '<line x1="' + left + '" y1="' + top + '" x2="' + left + '" y2="' + (H - bottom) + '" stroke="#999"/>' +
    '<text x="4" y="' + (top + 4) + '" font-size="11" fill="#888">' + max + '</text><text x="4" y="' + (H - bottom) + '" font-size="11" fill="#888">0</text>';
  for (i = 0; i < hist.length; i++) {
    svg += '<text x="' + x(i).toFixed(1) + '" y="' + (H - 10) + '" font-size="11" fill="#888" text-anchor="middle">' + esc(hist[i].label) + '</text>';
  }
  svg += series('equity', '#1e6fd9') + series('cash', '#1a9c4a') + '</svg>';
  return svg + '<div class="row"><span aria-hidden="true" style="color:#1e6fd9">━</span> 所有者权益　<span aria-hidden="true" style="color:#1a9c4a">━</span> 现金</div>' +
    historyTable(hist);
}

// The chart's figures as a table, for screen readers and for reading exact values.
function historyTable(hist) {
  var rows = hist.map(function (h) { return '<tr><th scope="row">' + esc(h.label) + '</th><td>' + n(h.equity) + '万</td><td>' + n(h.cash) + '万</td></tr>'; });
  return '<details class="data"><summary>查看走势数据表</summary><table><caption class="sr-only">历年权益与现金（单位：万）</caption>' +
    headRow(['期间', '所有者权益', '现金']) + rows.join('') + '</table></details>';
}

