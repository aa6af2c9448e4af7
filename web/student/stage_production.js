// ---- stage 2: purchasing, development and production ----
function devItems(c) {
  var me = c.me, r = c.r;
  var items = [['P2', '研发 P2', 'p2DevDone', 'p2DevPeriods', 'p2DevCostPer', 'p2Unlocked', 'p2DevPaid'],
    ['P3', '研发 P3', 'p3DevDone', 'p3DevPeriods', 'p3DevCostPer', 'p3Unlocked', 'p3DevPaid']];
  if (c.classic) items.push(['P4', '研发 P4', 'p4DevDone', 'p4DevPeriods', 'p4DevCostPer', 'p4Unlocked', 'p4DevPaid']);
  items.push(['ISO9000', 'ISO9000', 'iso9000Done', 'iso9000Periods', 'iso9000CostPer', 'hasIso9000', 'iso9000Paid']);
  items.push(['ISO14000', 'ISO14000', 'iso14000Done', 'iso14000Periods', 'iso14000CostPer', 'hasIso14000', 'iso14000Paid']);
  return items.map(function (it) {
    return { code: it[0], label: it[1], done: n(me[it[2]]), need: n(r[it[3]]), cost: n(r[it[4]]), finished: !!me[it[5]], paid: !!me[it[6]] };
  });
}

function stage2HTML(c) {
  var r = c.r, me = c.me, free = n(me.totalCap) - n(me.usedCap), ps = products(c.classic);
  var h = '<h3 tabindex="-1">第 2 阶段 · 产研购排产</h3><div class="row">本期剩余产能 <b>' + free + '</b> / 总产能 ' + n(me.totalCap) + ' 件</div>';
  h += '<div class="row">' + btn('build_line', '建手动线(' + n(r.manualCost) + '万/产4)', { p: 'manual' }) +
    btn('build_line', '建半自动(' + n(r.semiCost) + '万/产6)', { p: 'semi' }) +
    btn('build_line', '建全自动(' + n(r.autoCost) + '万/产8)', { p: 'auto' }) +
    (c.classic && !me.factoryOwned ? btn('buy_factory', '买自有厂房(' + n(r.factoryBuyCost) + '万)') : '') +
    (c.classic && me.factoryOwned ? badge('已拥有自有厂房') : '') + '</div>';
  var lines = list(me.lines), rows = '';
  for (var i = 0; i < lines.length; i++) {
    var l = lines[i], inst = n(l.installLeft) > 0;
    rows += '<tr><td>#' + n(l.id) + '</td><td>' + esc(LINE_NAME[l.kind] || l.kind) + '</td><td>' +
      (inst ? '安装中(剩' + n(l.installLeft) + '期)' : '已投产') + '</td><td>原值 ' + n(l.origCost) + '万</td><td>净值 ' +
      (n(l.origCost) - n(l.accumDeprec)) + '万</td><td>' + btn('sell_line', '变卖', { id: l.id, name: '变卖 #' + n(l.id) + ' ' + (LINE_NAME[l.kind] || l.kind) }) + '</td></tr>';
  }
  h += '<table><caption class="sr-only">生产线</caption>' + headRow(['编号', '类型', '状态', '原值', '净值', '操作']) +
    (rows || '<tr><td colspan="6" class="muted">暂无生产线</td></tr>') + '</table>';
  var dev = devItems(c), status = [], buttons = '';
  for (var j = 0; j < dev.length; j++) {
    var d = dev[j];
    status.push(d.code + ' ' + Math.min(d.done, d.need) + '/' + d.need + '期（' + d.cost + '万/期）' +
      (d.finished ? '✓' : (d.paid ? '·本期已投' : '')));
    buttons += btn('invest_rd', d.label, { p: d.code, disabled: d.finished || d.paid });
  }
  h += '<div class="row">研发与认证进度：' + esc(status.join('　')) + '</div><div class="row">' + buttons + '</div>';
  if (c.classic) h += marketDevHTML(me);
  h += '<div class="row">原料单价：R1 ' + n(r.r1Price) + '万/份，R2 ' + n(r.r2Price) + '万/份' +
    (c.classic ? '（紧急采购每份加价 ' + n(r.urgentRawMarkup) + '万，即时入库）' : '') + '</div>';
  h += '<div class="row">' + labelFor('f_r1', 'R1 数量 ') + numInput('f_r1', 4, 1, 99) + ' ' + btn('buy_raw', '采购 R1', { p: 'R1' }) +
    (c.classic ? btn('buy_raw_urgent', '紧急R1(即到)', { p: 'R1' }) : '') +
    '　' + labelFor('f_r2', 'R2 数量 ') + numInput('f_r2', 4, 1, 99) + ' ' + btn('buy_raw', '采购 R2', { p: 'R2' }) +
    (c.classic ? btn('buy_raw_urgent', '紧急R2(即到)', { p: 'R2' }) : '') + '</div>' +
    '<div class="preview" id="pvBuy" aria-live="polite">' + esc(buyPreview(c.s)) + '</div>';
  h += '<div class="row">' + labelFor('f_prod', '投产数量 ') + numInput('f_prod', 2, 1, 99) + ' ' +
    ps.map(function (p) { return btn('produce', '投产 ' + p, { p: p }); }).join('') + '</div>' +
    '<div class="preview" id="pvProd" aria-live="polite">' + esc(productionPreview(c.s)) + '</div>';
  h += '<div class="row muted">生产配方：P1 = 1 R1 + 加工费 1万；P2 = 1 R1 + 1 R2 + 加工费 2万（需半自动或全自动线）；' +
    'P3 = 2 R2 + 加工费 3万（需全自动线）' + (c.classic ? '；P4 = 1 R1 + 2 R2 + 加工费 4万（需全自动线）' : '') + '</div>';
  return h + '<div class="row">' + btn('finish_stage2', '完成产研购，进入第 3 阶段【营销竞标】 →', { cls: 'primary' }) + '</div>';
}

function marketDevHTML(me) {
  var markets = me.markets || {}, done = me.marketDevDone || {}, paid = me.marketDevPaid || {};
  var open = ['本地'], progress = [], buttons = '';
  for (var i = 0; i < DEV_MARKETS.length; i++) {
    var m = DEV_MARKETS[i], key = m[0], isOpen = !!markets[key];
    if (isOpen) open.push(MARKET_SHORT[key]);
    progress.push(m[1] + ' ' + Math.min(n(done[key]), m[2]) + '/' + m[2] + (isOpen ? '✓' : (paid[key] ? '·本期已投' : '')));
    buttons += btn('invest_market', m[1], { p: key, disabled: isOpen || !!paid[key] });
  }
  return '<div class="plant"><h4>市场开拓</h4><div>已准入：' + esc(open.join('、')) + '</div><div class="muted">' +
    esc(progress.join('　')) + '（每期开拓费：区域 2万、国内 3万、亚洲 4万、国际 5万）</div>' + buttons + '</div>';
}

// The previews follow the quantities typed, with the defaults before the
// fields exist.
function buyPreview(s) {
  var r = s.rules || {}, a = field('f_r1', 4), b = field('f_r2', 4);
  return '采购预览：' + a + '份 R1 需 ' + a * n(r.r1Price) + '万；' + b + '份 R2 需 ' + b * n(r.r2Price) +
    '万（当前现金 ' + n(s.me.cash) + '万）';
}

function productionPreview(s) {
  var r = s.rules || {}, q = field('f_prod', 2), free = n(s.me.totalCap) - n(s.me.usedCap);
  return '排产预览：投产 ' + q + '件将占用 ' + q + ' 产能（剩余 ' + (free - q) + '），加工费 P1=' + q + '万 / P2=' +
    2 * q + '万 / P3=' + 3 * q + '万' + (r.enableClassic ? ' / P4=' + 4 * q + '万' : '');
}

function updatePreviews() {
  var s = page.state;
  if (!s || !s.me) return;
  if (byId('pvBuy')) kit.setText(byId('pvBuy'), buyPreview(s));
  if (byId('pvProd')) kit.setText(byId('pvProd'), productionPreview(s));
}
