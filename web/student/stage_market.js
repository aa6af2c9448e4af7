// ---- stage 3: marketing, the contract draft and the free bidding ----
function stage3HTML(c) {
  var s = c.s, me = c.me, phase = s.marketPhase;
  var h = '<h3 tabindex="-1">第 3 阶段 · 营销竞标</h3><div class="row">市场预测：';
  var fc = list(page.forecast);
  for (var i = 0; i < fc.length; i++) {
    var f = fc[i];
    h += badge(f.product + ' 预测需求 ' + n(f.demand) + '件 / 均价~' + n(f.avgPrice) + '万 ' + (TREND[f.trend] || f.trend || ''));
  }
  if (!fc.length) h += '<span class="muted">暂无预测</span>';
  // Once locked, the field shows the amount the company locked, whoever locked it.
  var adId = me.adLocked ? 'f_adLocked' : 'f_ad';
  var adField = me.adLocked ?
    '<input type="number" class="num" id="f_adLocked" value="' + n(me.adSpend) + '" disabled>' : numInput('f_ad', 5, 0, 500);
  h += '</div><div class="row">' + labelFor(adId, '广告营销费(万)：') + adField + ' ' +
    btn('lock_ad', '锁定广告营销费（决定挑单顺位）', { disabled: !!me.adLocked }) +
    (me.adLocked ? ' <b class="green">' + (phase === 'idle' ? '已锁定，等待老师开盘' : '已锁定 ' + n(me.adSpend) + '万') + '</b>' : '') + '</div>';
  h += '<div class="row muted">本公司成品库存：' + products(c.book).map(function (p) { return p.code + ' ' + n(me[p.code.toLowerCase() + 'Qty']) + '件'; }).join(' · ') + '</div>';
  h += draftTimeHTML(c);
  if (phase === 'draft') h += draftHTML(c);
  else if (phase === 'bidding') h += biddingHTML(c);
  return h;
}

function draftHTML(c) {
  var s = c.s, me = c.me, order = list(s.draftOrder), idx = n(s.draftIdx);
  var mine = idx < order.length && n(order[idx]) === n(me.id);
  var turn = mine ? '<div class="turn mine">' + esc('>>> 现在正轮到贵公司挑选定向合同！请立即点击抢单 <<<') + '</div>' :
    '<div class="turn">当前挑单顺位：第 ' + (idx + 1) + ' / ' + order.length + ' 位，请等待其他企业操作...</div>';
  // The draft countdown stands beside the contract table too, in sight while the student picks.
  var clock = countdownText(s);
  var h = '<div class="turnrow">' + turn + '<span id="draftClock" class="badge timer" role="timer"' + (clock ? '' : ' style="display:none"') + '>' +
    esc(clock) + '</span></div>';
  var rows = '', cs = list(s.contracts);
  for (var i = 0; i < cs.length; i++) {
    var k = cs[i], market = kit.marketName(c.book, k.market);
    rows += '<tr><td>#' + n(k.id) + '</td><td>' + esc(market) + '</td><td>' + esc(k.product) + '</td><td>' + n(k.qty) + '</td><td>' +
      n(k.price) + '万</td><td>' + n(k.qty) * n(k.price) + '万</td><td>' + (n(k.arPeriods) > 0 ? n(k.arPeriods) + '期账期' : '现款') +
      '</td><td>' + esc(k.needIso || '无') + '</td><td>' + (n(k.takenBy) ? '已被 ' + esc(k.takenStr) + ' 抢走' :
      btn('pick_contract', '抢下合同', { id: k.id, disabled: !mine, name: '抢下合同 #' + n(k.id) + ' ' + kit.str(k.product) + ' ' + n(k.qty) + '件' })) + '</td></tr>';
  }
  return h + '<table><caption class="sr-only">本期定向合同</caption>' +
    headRow(['编号', '市场', '产品', '数量', '单价', '总额', '账期', '资质要求', '操作']) +
    (rows || '<tr><td colspan="9" class="muted">本期暂无合同</td></tr>') + '</table><div class="row">' +
    btn('skip_draft', '放弃本轮挑单', { disabled: !mine }) + '</div>';
}

function biddingHTML(c) {
  var s = c.s, me = c.me, ps = products(c.book), rows = '';
  var demand = ps.map(function (p) { return p.code + ' ' + n(s['demand' + p.code]) + '件'; }).join(' · ');
  for (var i = 0; i < ps.length; i++) {
    var p = ps[i], code = p.code, key = code.toLowerCase();
    rows += '<tr><td>' + esc(code) + '</td><td>' + n(s['demand' + code]) + '件</td><td>限价 ' + n(p.maxPrice) + '万</td><td>' +
      n(me[key + 'AvgCost']) + '万</td><td>' + n(me[key + 'Qty']) + '件</td><td>' +
      numInput('f_q' + code, 0, 0, 99, code + ' 报价数量') + '</td><td>' + numInput('f_p' + code, n(p.bidPrice), 1, 99, code + ' 报价单价(万)') + '</td></tr>';
  }
  return '<div class="row"><b>尾货市场需求：' + esc(demand) + '</b></div>' +
    '<table><caption class="sr-only">尾货自由竞价</caption>' +
    headRow(['产品', '市场需求', '限价', '平均成本', '库存', '报价数量', '报价单价(万)']) + rows + '</table>' +
    '<div class="row">' + btn('submit_bids', '提交自由竞价', { cls: 'primary' }) +
    (me.bidSubmitted ? ' <span class="green">已提交，撮合前可修改后重新提交</span>' : '') + '</div>';
}

// The time the company has for each of its draft turns, as the teacher set
// it: the class's time, or more.
function draftTimeHTML(c) {
  var seconds = n(c.me.draftTurnSec), base = n(c.r.draftTimeoutSec);
  if (seconds <= 0) return '';
  return '<div class="row">挑单限时：本公司每轮 <b>' + seconds + '</b> 秒' +
    (seconds > base ? '（老师已为本公司延长，全班为 ' + base + ' 秒）' : '') + '</div>';
}
