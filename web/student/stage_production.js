// ---- stage 2: purchasing, development and production ----
// The developments of the products the market has and the certificates, with
// the company's progress read from the view keys the rule book names.
function devItems(c) {
  var me = c.me;
  return list(c.book.research).filter(function (x) { return x.offered; }).map(function (x) {
    return { code: x.code, label: x.product ? '研发 ' + x.code : x.code, done: n(me[x.doneKey]), need: n(x.periods),
      cost: n(x.costPerPeriod), finished: !!me[x.reachedKey], paid: !!me[x.paidKey] };
  });
}

// The kinds of line that can make a product: its least line and every more capable one.
function linesFor(s, leastLine) {
  var kinds = list(s.lineKinds), from = 0;
  for (var i = 0; i < kinds.length; i++) if (kinds[i].kind === leastLine) from = i;
  return kinds.slice(from);
}

// "P2 = 1 R1 + 1 R2 + 加工费 2万（需半自动线或全自动线）"
function recipeText(s, p) {
  var parts = list(p.materials).map(function (m) { return n(m.qty) + ' ' + m.code; }), lines = linesFor(s, p.leastLine);
  var need = lines.length < list(s.lineKinds).length ? '（需' + lines.map(function (k) { return k.label; }).join('或') + '）' : '';
  return p.code + ' = ' + parts.concat(['加工费 ' + n(p.processingFee) + '万']).join(' + ') + need;
}

function stage2HTML(c) {
  var r = c.r, me = c.me, free = n(me.totalCap) - n(me.usedCap), ps = products(c.book);
  var h = '<h3 tabindex="-1">第 2 阶段 · 产研购排产</h3><div class="row">本期剩余产能 <b>' + free + '</b> / 总产能 ' + n(me.totalCap) + ' 件</div>';
  var build = list(c.s.lineKinds).map(function (k) {
    return btn('build_line', (BUILD_LINE[k.kind] || '建' + k.label) + '(' + n(r[k.kind + 'Cost']) + '万/产' + n(k.capacity) + ')', { p: k.kind });
  });
  h += '<div class="row">' + build.join('') + (c.classic && !me.factoryOwned ? btn('buy_factory', '买自有厂房(' + n(r.factoryBuyCost) + '万)') : '') +
    (c.classic && me.factoryOwned ? badge('已拥有自有厂房') : '') + '</div>';
  var lines = list(me.lines), rows = '';
  for (var i = 0; i < lines.length; i++) {
    var l = lines[i], inst = n(l.installLeft) > 0;
    rows += '<tr><td>#' + n(l.id) + '</td><td>' + esc(lineName(c.s, l.kind)) + '</td><td>' +
      (inst ? '安装中(剩' + n(l.installLeft) + '期)' : '已投产') + '</td><td>原值 ' + n(l.origCost) + '万</td><td>净值 ' +
      (n(l.origCost) - n(l.accumDeprec)) + '万</td><td>' + btn('sell_line', '变卖', { id: l.id, name: '变卖 #' + n(l.id) + ' ' + lineName(c.s, l.kind) }) + '</td></tr>';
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
  if (c.classic) h += marketDevHTML(c);
  h += '<div class="row">原料单价：R1 ' + n(r.r1Price) + '万/份，R2 ' + n(r.r2Price) + '万/份' +
    (c.classic ? '（紧急采购每份加价 ' + n(r.urgentRawMarkup) + '万，即时入库）' : '') + '</div>';
  h += '<div class="row">' + labelFor('f_r1', 'R1 数量 ') + numInput('f_r1', 4, 1, 99) + ' ' + btn('buy_raw', '采购 R1', { p: 'R1' }) +
    (c.classic ? btn('buy_raw_urgent', '紧急R1(即到)', { p: 'R1' }) : '') +
    '　' + labelFor('f_r2', 'R2 数量 ') + numInput('f_r2', 4, 1, 99) + ' ' + btn('buy_raw', '采购 R2', { p: 'R2' }) +
    (c.classic ? btn('buy_raw_urgent', '紧急R2(即到)', { p: 'R2' }) : '') + '</div>' +
    '<div class="preview" id="pvBuy" aria-live="polite">' + esc(buyPreview(c.s)) + '</div>';
  h += '<div class="row">' + labelFor('f_prod', '投产数量 ') + numInput('f_prod', 2, 1, 99) + ' ' +
    ps.map(function (p) { return btn('produce', '投产 ' + p.code, { p: p.code }); }).join('') + '</div>' +
    '<div class="preview" id="pvProd" aria-live="polite">' + esc(productionPreview(c.s)) + '</div>';
  h += '<div class="row muted">' + esc('生产配方：' + ps.map(function (p) { return recipeText(c.s, p); }).join('；')) + '</div>';
  return h + '<div class="row">' + btn('finish_stage2', '完成产研购，进入第 3 阶段【营销竞标】 →', { cls: 'primary' }) + '</div>';
}

// The market every company starts in needs no development (periods 0).
function marketDevHTML(c) {
  var me = c.me, markets = me.markets || {}, done = me.marketDevDone || {}, paid = me.marketDevPaid || {};
  var open = [], progress = [], costs = [], buttons = '', all = list(c.book.markets);
  for (var i = 0; i < all.length; i++) {
    var m = all[i], key = m.code, need = n(m.periods), isOpen = need === 0 || !!markets[key];
    if (isOpen) open.push(m.shortLabel);
    if (need === 0) continue;
    progress.push(m.label + ' ' + Math.min(n(done[key]), need) + '/' + need + (isOpen ? '✓' : (paid[key] ? '·本期已投' : '')));
    costs.push(m.shortLabel + ' ' + n(m.costPerPeriod) + '万');
    buttons += btn('invest_market', m.label, { p: key, disabled: isOpen || !!paid[key] });
  }
  return '<div class="plant"><h4>市场开拓</h4><div>已准入：' + esc(open.join('、')) + '</div><div class="muted">' +
    esc(progress.join('　') + '（每期开拓费：' + costs.join('、') + '）') + '</div>' + buttons + '</div>';
}

// The previews follow the quantities typed, with the defaults before the
// fields exist.
function buyPreview(s) {
  var r = s.rules || {}, a = field('f_r1', 4), b = field('f_r2', 4);
  return '采购预览：' + a + '份 R1 需 ' + a * n(r.r1Price) + '万；' + b + '份 R2 需 ' + b * n(r.r2Price) +
    '万（当前现金 ' + n(s.me.cash) + '万）';
}

function productionPreview(s) {
  var q = field('f_prod', 2), free = n(s.me.totalCap) - n(s.me.usedCap);
  return '排产预览：投产 ' + q + '件将占用 ' + q + ' 产能（剩余 ' + (free - q) + '），加工费 ' +
    products(ruleBook(s)).map(function (p) { return p.code + '=' + n(p.processingFee) * q + '万'; }).join(' / ');
}

function updatePreviews() {
  var s = page.state;
  if (!s || !s.me) return;
  if (byId('pvBuy')) kit.setText(byId('pvBuy'), buyPreview(s));
  if (byId('pvProd')) kit.setText(byId('pvProd'), productionPreview(s));
}
