// ---- render: every section is brought to the view in place ----
function render(s) {
  var focused = focusedKey();
  page.state = s;
  kit.setText(byId('appTitle'), (s.appName || 'Qintara') + ' ' + (s.appVersion || ''));
  kit.setText(byId('classBadge'), s.className || '');
  var bc = byId('broadcast');
  kit.setText(bc, s.broadcast ? '教师广播：' + s.broadcast : '');
  kit.show(bc, !!s.broadcast);
  kit.setText(byId('groupMode'), GROUP_MODE[s.groupMode] || kit.str(s.groupMode));
  var me = s.me && typeof s.me === 'object' ? s.me : null;
  if (!me) {
    if (page.token) {
      setToken('');
      kit.notice('班级已重置或登录状态失效，请重新注册或使用口令重登', true);
    }
    showCompanyView(false);
  } else {
    showCompanyView(true);
    renderCompany(s, me);
  }
  popBroadcast(s);
  announceChanges(s);
  refocus(focused);
}

// Draws the view shown last again, so that released command buttons and
// changed inputs show their state at once.
function redraw() { if (page.state) render(page.state); }

function popBroadcast(s) {
  var at = s.broadcastAt || 0;
  if (s.broadcast && s.broadcastPop && at && at !== page.lastPopAt) {
    page.lastPopAt = at;
    var text = String(s.broadcast);
    setTimeout(function () { window.alert('【教师重要通知】\n' + text); }, 0);
  }
}

function showCompanyView(on) {
  kit.show(byId('regView'), !on);
  kit.show(byId('coView'), on);
  var extra = document.querySelectorAll('.co-only');
  for (var i = 0; i < extra.length; i++) kit.show(extra[i], on);
}

function renderCompany(s, me) {
  // A new period or stage gets a fresh stage panel with the default inputs.
  var key = s.year + '/' + s.half + '/' + me.stage, panel = byId('coPanel');
  if (key !== page.panelKey) { page.panelKey = key; panel.innerHTML = ''; }
  if (list(s.forecast).length) page.forecast = s.forecast;
  var r = s.rules && typeof s.rules === 'object' ? s.rules : {};
  var c = { s: s, me: me, r: r, book: ruleBook(s), classic: !!r.enableClassic };
  kit.update(byId('coHeader'), headerHTML(c));
  kit.update(byId('coBanners'), bannersHTML(c));
  kit.update(byId('coStepper'), stepperHTML(n(me.stage)));
  kit.update(byId('coPlant'), plantHTML(c));
  kit.update(byId('coTiles'), tilesHTML(c));
  kit.update(panel, panelHTML(c));
  kit.update(byId('coBoard'), boardHTML(s, me));
  renderPeer(s, me);
  var sig = JSON.stringify(me.log || []);
  if (page.fullLog && sig !== page.logSig) loadLogs(null);
  page.logSig = sig;
  redrawLog();
}

function headerHTML(c) {
  var s = c.s, me = c.me;
  var role = me.mode === 'solo' ? '法定代表人兼总经理' : (ROLE_BADGE[s.myRole] || s.myRole || '');
  var h = '<div class="cohead"><h2 class="coname">' + esc(me.name) + '</h2>' + badge(role, 'role') +
    badge(s.periodLabel || '筹备期') + badge('综合分 ' + n(me.score), 'score');
  if (me.mode === 'trio' && me.inviteCode) h += badge('邀请码：' + me.inviteCode + '（队友随时可加入）', 'invite');
  h += '</div>';
  var seats = '';
  if (me.mode === 'trio') {
    seats = '董事会成员：' + list(me.members).map(function (m) {
      return esc(m.role) + ': ' + esc(m.name) + (m.online ? '<span class="green">(在线)</span>' : '<span class="muted">(离线)</span>');
    }).join('  |  ');
  } else if (me.mode === 'solo' && me.motto) {
    seats = '经营宣言：' + esc(me.motto);
  }
  return h + (seats ? '<div class="seats">' + seats + '</div>' : '');
}

function bannersHTML(c) {
  var s = c.s, me = c.me, stage = n(me.stage), h = '';
  if (me.bankrupt) h += '<div class="bar-red">本公司已因资不抵债触发【破产保护】，所有经营操作已冻结。请联系老师决定纾困注资或出局。</div>';
  if (n(s.year) === 1 && n(s.half) === 1 && GUIDE[stage]) h += '<div class="bar-blue">' + esc(GUIDE[stage]) + '</div>';
  var owner = STAGE_OWNER[stage];
  if (me.mode === 'trio' && owner && owner !== s.myRole) {
    h += '<div class="bar-yellow">' + esc(c.r.strictRoleLock ?
      '当前阶段主责与操作权归属【' + OWNER_NAME[owner] + '】，请先查看市场预测与财务数据，与队友商议下阶段决策。' :
      '当前阶段主责为【' + OWNER_NAME[owner] + '】，如队友暂忙你也可直接协助代操作（审计轨迹与操作分将记入实际操作人）。') + '</div>';
  }
  return h;
}

// The five stages of the period; the current one is marked for screen
// readers too, and every step carries a sign besides its colour (stylesheet).
function stepperHTML(stage) {
  var h = '<ol class="stepper" aria-label="本期经营阶段">';
  for (var i = 0; i < STEPS.length; i++) {
    var no = i + 1;
    h += '<li class="step' + (no === stage ? ' cur" aria-current="step' : (no < stage ? ' done' : '')) + '">' + esc(STEPS[i]) + '</li>';
  }
  return h + '</ol>';
}

function plantHTML(c) {
  var me = c.me, lines = list(me.lines), chips = '';
  for (var i = 0; i < lines.length; i++) {
    var l = lines[i], inst = n(l.installLeft) > 0;
    // The chip names the kind by the first character of its name: 手, 半, 全.
    chips += '<span class="chip' + (inst ? ' inst' : '') + '">#' + n(l.id) + ' ' + esc(lineName(c.s, l.kind).charAt(0)) + '·' +
      (inst ? '装' + n(l.installLeft) + '期' : '运转') + '</span>';
  }
  var goods = products(c.book).map(function (p) { return p.code + ' ' + n(me[p.code.toLowerCase() + 'Qty']); }).join(' / ');
  var wip = sumQty(me, list(c.book.products).map(function (p) { return 'wip' + p.code + 'Qty'; }));
  var cashShare = kit.pct(Math.max(n(me.cash), 0), n(me.totalAssets));
  return '<div class="flex">' +
    '<div class="plant"><h3>资金</h3>现金 ' + n(me.cash) + '万 · 应收 ' + n(me.ar) + '万 · 负债 ' + n(me.totalLiab) + '万' +
      meter(cashShare) + '<span class="muted">现金占总资产 ' + cashShare + '%</span></div>' +
    '<div class="plant"><h3>原料仓</h3>R1 在库 ' + n(me.r1Qty) + ' / 在途 ' + n(me.r1TransitQty) +
      '<br>R2 在库 ' + n(me.r2Qty) + ' / 在途 ' + n(me.r2TransitQty) + '</div>' +
    '<div class="plant"><h3>车间</h3>' + (chips || '<span class="muted">暂无产线</span>') +
      '<div>产能 ' + n(me.usedCap) + '/' + n(me.totalCap) + '</div>' + meter(kit.pct(n(me.usedCap), n(me.totalCap))) + '</div>' +
    '<div class="plant"><h3>成品库</h3>' + goods + '<br>在制品 ' + wip + ' 件 · 存货价值 ' + n(me.invValue) + '万</div>' +
    '</div>';
}

function tile(k, v, sub) {
  return '<div class="tile"><div class="k">' + esc(k) + '</div><div class="v">' + esc(v) + '</div><div class="s">' + esc(sub) + '</div></div>';
}

function tilesHTML(c) {
  var me = c.me, ps = products(c.book).map(function (p) { return p.code; });
  function each(suffix) { return ps.map(function (p) { return n(me[(suffix === 'wip' ? 'wip' + p : p.toLowerCase()) + 'Qty']); }).join('/'); }
  var liabSub = '短 ' + n(me.shortLoan) + ' / 长 ' + n(me.longLoan) + (n(me.emergencyLoan) ? ' / 紧 ' + n(me.emergencyLoan) : '');
  return '<div class="flex">' +
    tile('现金', n(me.cash) + '万', '总资产 ' + n(me.totalAssets) + '万') +
    tile('应收账款', n(me.ar) + '万', list(me.arItems).length + ' 笔待收') +
    tile('总负债', n(me.totalLiab) + '万', liabSub) +
    tile('所有者权益', n(me.equity) + '万', '实收 ' + n(me.paidInCapital) + ' / 未分 ' + n(me.retained)) +
    tile('原料 R1/R2', n(me.r1Qty) + '/' + n(me.r2Qty), '存货价值 ' + n(me.invValue) + '万') +
    tile('在途原料 R1/R2', n(me.r1TransitQty) + '/' + n(me.r2TransitQty), '下期初自动入库') +
    tile('成品 ' + ps.join('/'), each('goods'), '固定资产净值 ' + n(me.fixedNet) + '万') +
    tile('在制品 ' + ps.join('/'), each('wip'), '可用产能 ' + (n(me.totalCap) - n(me.usedCap)) + ' / ' + n(me.totalCap)) +
    '</div>';
}

// Exactly one stage panel, the one of the company's stage.
function panelHTML(c) {
  var stage = n(c.me.stage);
  if (stage === 0) return '<h3 tabindex="-1">筹备期 · 等待全员入驻与老师开局</h3><div class="muted">老师宣布开局后，本公司将自动进入第 1 阶段。</div>';
  if (stage === 1) return stage1HTML(c);
  if (stage === 2) return stage2HTML(c);
  if (stage === 3) return stage3HTML(c);
  if (stage === 4) return stage4HTML(c);
  if (stage === 5) return stage5HTML(c);
  return '';
}
