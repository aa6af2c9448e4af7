// ---- the classroom screen: read-only, drawn from the screen document ----
var kit = QintaraKit, num = kit.num, list = kit.list, $ = kit.byId;
var MAX_ROWS = 15;
var PHASES = { idle: '市场休市', draft: '轮流挑单中', bidding: '尾货自由竞价', closed: '财务编报期' };
var stream = null;
var rows = [];
// Between markets the screen shows the equity race, unless the teacher holds
// it on the race or on the live feed.
var RACE_PHASES = { idle: 1, closed: 1 };
// Eight colours that stand apart on the dark background, leader first.
var RACE_COLOURS = ['#facc15', '#38bdf8', '#4ade80', '#f472b6', '#fb923c', '#a78bfa', '#f87171', '#2dd4bf'];
var RACE_LEAD = 8;
var drawnRace = '';  // the race data and the size it was last drawn for

// Bar length in percent of the scale: the largest equity, but at least 100.
function barPercent(equity, scale) {
  var p = Math.round(Math.max(0, equity) / scale * 100);
  return Math.max(4, Math.min(100, p));
}

// The bar rows are made once and then only updated, so width changes animate.
function boardRow(i) {
  if (!rows[i]) {
    var el = document.createElement('div');
    el.className = 'bar-row';
    el.innerHTML = '<span class="pos">#' + (i + 1) + '</span><span class="nm"></span>' +
      '<span class="track" aria-hidden="true"><span class="bar" style="display:block"></span></span><span class="eq"></span>';
    $('board').appendChild(el);
    rows[i] = { el: el, nm: el.querySelector('.nm'), bar: el.querySelector('.bar'), eq: el.querySelector('.eq') };
  }
  return rows[i];
}
function renderBoard(board) {
  var shown = board.slice(0, MAX_ROWS);
  var scale = 100;
  board.forEach(function (b) { scale = Math.max(scale, num(b.equity)); });
  shown.forEach(function (b, i) {
    var r = boardRow(i);
    var eq = num(b.equity);
    kit.setText(r.nm, b.name);
    r.nm.title = r.nm.textContent;
    r.bar.style.width = barPercent(eq, scale) + '%';
    kit.setText(r.eq, eq + '万');
    r.eq.className = 'eq' + (eq < 0 ? ' neg' : '');
    kit.show(r.el, true);
  });
  for (var i = shown.length; i < rows.length; i++) kit.show(rows[i].el, false);
  kit.setText($('boardCount'), board.length + ' 家在册');
}

function renderDraft(d) {
  var names = list(d.draftNames);
  var on = d.marketPhase === 'draft' && names.length > 0;
  kit.show($('draftCard'), on);
  if (!on) return;
  var idx = num(d.draftIdx);
  kit.setText($('draftProg'), '第 ' + (idx + 1) + ' / ' + names.length + ' 位');
  kit.setText($('picker'), idx >= 0 && idx < names.length ? String(names[idx]) : '-');
  var next = names.slice(Math.max(0, idx + 1), Math.max(0, idx + 1) + 4);
  kit.setText($('nextUp'), next.length ? '接下来：' + next.join(' → ') : '本轮即将进入尾货自由竞价');
}

function raceShown(d) {
  var view = kit.str(d.screenView);
  if (view === 'board' || !list(d.race && d.race.series).length) return false;
  return view === 'race' || kit.has(RACE_PHASES, d.marketPhase);
}
// Draws the race again only when its data or the room it has changed.
function renderRace(d) {
  var on = raceShown(d);
  kit.show($('raceCard'), on);
  kit.show($('feedCard'), !on);
  kit.toggleClass($('main'), 'racing', on);
  if (!on) return;
  var host = $('race'), race = QintaraCharts.namedRace(d.race, d.board), count = race.series.length;
  kit.setText($('raceInfo'), count > RACE_LEAD ? '前 ' + RACE_LEAD + ' 名彩色 · 共 ' + count + ' 家' : '共 ' + count + ' 家');
  var width = host.clientWidth, height = host.clientHeight;
  var key = JSON.stringify(race) + '@' + width + 'x' + height;
  if (key === drawnRace || width < 50 || height < 50) return;
  drawnRace = key;
  // Axis texts a little above the page's base size, never below 18 px: the
  // chart is read from the back of the room.
  var font = Math.max(18, 1.05 * (parseFloat(window.getComputedStyle(document.documentElement).fontSize) || 16));
  QintaraCharts.race(host, race, { width: width, height: height, font: font, lead: RACE_LEAD, palette: RACE_COLOURS,
    grey: '#64748b', grid: '#1e3a8a', zero: '#93a4c8', muted: '#bfdbfe', band: 'rgba(251,191,36,.13)', bandText: '#fbbf24',
    label: '全班企业净资产走势（万）' });
  var table = $('raceTable');
  while (table.firstChild) table.removeChild(table.firstChild);
  table.appendChild(QintaraCharts.raceTable(race, '全班企业净资产走势（单位：万）'));
}

function render(d) {
  kit.show($('bc'), !!d.broadcast);
  kit.setText($('bc'), d.broadcast ? '教师广播：' + d.broadcast : '');
  kit.setText($('title'), (d.appName || 'Qintara') + ' · ' + (d.className || ''));
  kit.setText($('period'), d.periodLabel || '筹备期');
  kit.setText($('phase'), d.paused ? '全班已暂停' : (kit.has(PHASES, d.marketPhase) ? PHASES[d.marketPhase] : kit.str(d.marketPhase)));
  kit.toggleClass($('phase'), 'warn', !!d.paused);
  kit.setText($('url'), list(d.urls)[0] || '');
  renderDraft(d);
  renderRace(d);
  var lines = list(d.marketLog).concat(list(d.news)).reverse();
  kit.update($('feed'), lines.length ? lines.map(function (l) { return '<div>' + kit.esc(l) + '</div>'; }).join('') :
    '<div class="empty">暂无动态</div>');
  renderBoard(list(d.board));
  tick();
}

// Countdown, refreshed on its own clock without a redraw; a draft turn whose
// countdown the teacher holds shows the time it keeps.
function tick() {
  var d = stream ? stream.view() : null, left = d ? kit.secondsLeft(d.timerEndAt) : 0;
  var held = d && !left ? num(d.draftHeldRem) : 0;
  kit.show($('cd'), left > 0 || held > 0);
  kit.setText($('cdLabel'), left ? d.timerLabel : held ? d.timerLabel + ' 已暂停' : '');
  kit.setText($('cdTime'), left ? kit.clock(left) : held ? kit.clock(held) : '');
}

kit.everyHalfSecond(tick);
window.addEventListener('resize', function () { var d = stream ? stream.view() : null; if (d) renderRace(d); });
stream = kit.liveView('/events?role=screen', { delay: 200, render: render, connection: function () {} });
