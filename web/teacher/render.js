// ---- rendering: the static layout is built once, its parts updated in place ----
function optionsHTML(items, chosen) {
  return items.map(function (o) {
    return '<option value="' + esc(o[0]) + '"' + (o[0] === chosen ? ' selected' : '') + '>' + esc(o[1]) + '</option>';
  }).join('');
}
// Brings a select's options up to date and keeps the previous choice when it still exists.
function fillSelect(sel, items, fallback) {
  var prev = sel.value;
  var keep = items.some(function (o) { return o[0] === prev; }) ? prev : fallback;
  kit.update(sel, optionsHTML(items, keep));
  if (keep !== undefined && sel.value !== keep) sel.value = keep;
}
// Shows the class's own setting in a select, unless the teacher is choosing in it.
function syncSelect(sel, value) {
  if (sel !== document.activeElement && sel.value !== value) sel.value = value;
}

function render(d) {
  doc = d;
  var title = (d.appName || 'Qintara') + ' ' + (d.appVersion || '') + ' · 教师总控台';
  kit.setText($('title'), title);
  if (document.title !== title) document.title = title;
  kit.show($('cwarn'), !!d.cDriveWarn);
  // A failed save stays in sight until a save succeeds; the notice of a class
  // that could not be read stays until the teacher closes it.
  kit.setText($('saveErr'), d.saveError || '');
  kit.show($('saveErr'), !!d.saveError);
  kit.setText($('loadNoticeText'), d.loadNotice || '');
  kit.show($('loadNotice'), !!d.loadNotice && d.loadNotice !== dismissedNotice);
  kit.update($('badges'), '<span class="badge">' + esc(d.periodLabel || '筹备期') + '</span> <span class="badge">' +
    esc(phaseLabel(d.marketPhase)) + '</span>' + (d.paused ? ' <span class="badge red">已暂停</span>' : '') + ' ');

  var classes = list(d.classes);
  if (classes.length) {
    fillSelect($('classSel'), classes.map(function (c) { return [String(c.id), c.name + ' (' + (c.summary || '') + ')']; }), String(d.classId));
    syncSelect($('classSel'), String(d.classId));
  }
  var rc = num(d.rosterCount);
  kit.setText($('openRoster'), rc > 0 ? '名单导入 (' + rc + ')' : '名单导入');
  kit.setText($('urls'), list(d.urls).join('  |  '));
  var sc = d.stageCounts || {};
  kit.update($('pills'), ['筹资:', '产研购:', '营销:', '财报:', '完结:'].map(function (t, i) {
    return '<span class="pill">' + t + ' <b>' + num(sc[String(i + 1)]) + '</b></span>';
  }).join(''));

  kit.setText($('flow'), flowCaption(d));
  syncSelect($('groupSel'), kit.str(d.groupMode));
  syncSelect($('screenSel'), kit.str(d.screenView));
  kit.update($('events'), list(d.customEvents).map(function (e) {
    return '<button class="sm" data-ev="' + esc(e.id) + '"' + (kit.busy('run_event:' + e.id) ? kit.busyMark : '') + '>' + esc(e.name) + '</button>';
  }).join(''));
  var companies = list(d.companies);
  fillSelect($('bcTarget'), [['0', '广播给全班']].concat(companies.map(function (c) {
    return [String(c.id), '仅发给：' + c.name];
  })), '0');
  var slots = list(d.slots).map(function (s) { return [String(s.name), s.name + ' (' + (s.summary || '') + ')']; });
  if (!slots.length) slots = [['', '暂无存档']];
  fillSelect($('slotSel'), slots, slots[0][0]);
  // Slots of a slots file that broke are still in the file it was kept as.
  kit.setText($('slotsNote'), d.slotsNote || '');
  kit.show($('slotsNote'), !!d.slotsNote);

  kit.setText($('compHead'), '在册企业实时监控（共 ' + companies.length + ' 家）');
  renderTable();
  renderMarket(d);
  kit.update($('feed'), list(d.marketLog).concat(list(d.news)).reverse().map(function (l) {
    return '<div>' + esc(l) + '</div>';
  }).join('') || '<div class="muted">暂无动态</div>');
  renderEventList();
  renderDraftTime();
  renderPeerSwitch(d);
  tick();
}

// Draws the document shown last again, so that released buttons show their state at once.
function redraw() { if (doc) render(doc); }

// While the event stream is down the console says so and greys the online
// dots: what it shows is the class as it was when the connection broke. It
// is up again only with the first document of the new connection, which
// brings the token its commands need.
function setConnected(on) {
  kit.show($('offline'), !on);
  kit.toggleClass(document.body, 'offline', !on);
}

function matches(c, q) {
  if (!q) return true;
  if (kit.str(c.name).toLowerCase().indexOf(q) >= 0) return true;
  return list(c.members).some(function (m) { return kit.str(m.name).toLowerCase().indexOf(q) >= 0; });
}
function actionButtons(c) {
  var id = num(c.id);
  // Each button says which company it acts on to a screen reader.
  function b(act, text, cls, stage) {
    var key = rowKey(act, id, stage);
    return '<button class="sm' + (cls ? ' ' + cls : '') + '" data-act="' + act + '" data-id="' + id + '"' +
      (stage === undefined ? '' : ' data-stage="' + stage + '"') + (kit.busy(key) ? kit.busyMark : '') +
      ' aria-label="' + esc(text + '：' + kit.str(c.name)) + '">' + text + '</button>';
  }
  var h = b('detail', '详情');
  list(c.availSnaps).forEach(function (s) { h += b('rollback', '回S' + num(s), 'warn', num(s)); });
  if (c.bankrupt) h += b('rescue', '注资续玩', 'ok');
  if (c.mode === 'trio' && !c.registered) h += b('solo', '转一人');
  return h + b('draftTime', '挑单时间') + b('cash', '调资') + b('pin', '重设口令') + b('kick', '踢出', 'bad');
}
function rowKey(act, id, stage) { return act + ':' + id + (stage === undefined ? '' : ':' + stage); }
function renderTable() {
  if (!doc) return;
  var q = $('search').value.trim().toLowerCase();
  var rows = list(doc.companies).filter(function (c) { return matches(c, q); }).map(function (c) {
    var name = '<b>' + esc(c.name) + '</b>' + (c.isAi ? '<span class="tag">AI</span>' : '') +
      (c.registered ? '' : '<span class="tag amber">未满员</span>') + draftTimeTags(c);
    // Online or not: a filled or a hollow dot, and the words for screen readers.
    var members = list(c.members).map(function (m) {
      return '<span class="mem"><span class="dot' + (m.online ? ' on' : '') + '" aria-hidden="true"></span><span class="sr-only">' +
        (m.online ? '在线 ' : '离线 ') + '</span>' + esc(m.role) + ':' + esc(m.name) + '</span>';
    }).join('');
    var stage = c.bankrupt ? '<span class="bankrupt">破产保护</span>' : esc(STAGES[num(c.stage)] || c.stage);
    return '<tr><td>' + num(c.id) + '</td><td>' + name + '</td><td>' + members + '</td><td>' + stage +
      '</td><td class="num">' + num(c.cash) + ' / ' + num(c.ar) + '</td><td class="num">' + num(c.totalLiab) +
      '</td><td class="num"><b>' + num(c.equity) + '</b>万</td><td class="num">' + num(c.score) + '</td><td>' +
      actionButtons(c) + '</td></tr>';
  });
  kit.update($('rows'), rows.join('') || '<tr><td colspan="9" class="muted">暂无企业</td></tr>');
}

function renderMarket(d) {
  kit.update($('forecast'), list(d.forecast).map(function (f) {
    return '<span class="badge">' + esc(f.product) + ' 预测需求 ' + num(f.demand) + '件 / 均价~' + num(f.avgPrice) +
      '万 ' + esc(TRENDS[f.trend] || f.trend) + '</span>';
  }).join('') || '<span class="muted">本期尚无市场预测</span>');
  var order = list(d.draftOrder);
  var draft = '';
  if (d.marketPhase === 'draft' && order.length) {
    draft = '<h3>挑单顺序（第 ' + (num(d.draftIdx) + 1) + ' / ' + order.length + ' 位）</h3>' + order.map(function (id, i) {
      var c = findCompany(id);
      var name = esc(c ? c.name : '#' + num(id));
      return i === num(d.draftIdx) ? '<span class="cur" aria-current="true">' + name + '</span>' : '<span>' + name + '</span>';
    }).join('→ ') + pickerControls(d, findCompany(order[num(d.draftIdx)]));
  }
  kit.update($('draft'), draft);
  var contracts = list(d.contracts);
  kit.update($('pool'), contracts.length ? '<h3>合同池（共 ' + contracts.length + ' 张）</h3><table class="ct"><thead><tr>' +
    '<th scope="col" style="width:26px">#</th><th scope="col">市场</th><th scope="col">产品</th><th scope="col">数量</th><th scope="col">单价</th>' +
    '<th scope="col">账期</th><th scope="col">认证</th><th scope="col" style="width:32%">状态</th></tr></thead><tbody>' +
    contracts.map(function (k) {
      return '<tr><td>' + num(k.id) + '</td><td>' + esc(kit.marketName(d.ruleBook, k.market)) +
        '</td><td>' + esc(k.product) + '</td><td>' + num(k.qty) + '</td><td>' + num(k.price) + '</td><td>' +
        (num(k.arPeriods) > 0 ? num(k.arPeriods) + '期' : '现款') + '</td><td>' + esc(k.needIso || '无') + '</td><td>' +
        (num(k.takenBy) ? '已被 ' + esc(k.takenStr) + ' 抢走' : '<span class="muted">待挑选</span>') + '</td></tr>';
    }).join('') + '</tbody></table>' : '');
}

function renderEventList() {
  kit.update($('evList'), list(doc && doc.customEvents).map(function (e) {
    return '<div class="row"><b>' + esc(e.name) + '</b><span class="muted">' + esc(EVENT_KINDS[e.kind] || e.kind) +
      '</span><span>' + num(e.delta) + '</span><button class="sm bad" data-delev="' + esc(e.id) + '"' +
      (kit.busy('delete_custom_event:' + e.id) ? kit.busyMark : '') + ' aria-label="' + esc('删除事件：' + kit.str(e.name)) + '">删除</button></div>';
  }).join(''));
}

// Countdowns, refreshed on their own clock without a redraw: the timer badge
// (a draft turn whose countdown is held shows the time it keeps) and the
// waits of the registration desk.
function tick() {
  var el = $('cd'), d = stream ? stream.view() : doc, left = d ? kit.secondsLeft(d.timerEndAt) : 0;
  var held = d && !left ? num(d.draftHeldRem) : 0;
  kit.setText(el, left ? (d.timerLabel || '倒计时') + ' ' + kit.clock(left) : held ? (d.timerLabel || '倒计时') + ' 已暂停 ' + kit.clock(held) : '');
  kit.show(el, left > 0 || held > 0);
  renderWaits(doc);
}
