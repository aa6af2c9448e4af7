// ---- the class debrief: drawn once from /api/teacher/debrief, then printed ----
var kit = QintaraKit, esc = kit.esc, num = kit.num, list = kit.list, $ = kit.byId;
// Colours that print apart on white paper, leader first.
var RACE_COLOURS = ['#1d4ed8', '#dc2626', '#15803d', '#d97706', '#7c3aed', '#0e7490', '#db2777', '#4d7c0f'];
var RACE_LEAD = 8;
var CHART = { grid: '#e2e8f0', zero: '#64748b', muted: '#475569', text: '#1f2933', empty: '暂无数据' };

function orDash(v) { return v === null || v === undefined ? '—' : esc(v); }
function percent(v) { return v === null || v === undefined ? '—' : num(v) + '%'; }

function options(extra) {
  var o = {};
  [CHART, extra].forEach(function (src) { for (var k in src) if (kit.has(src, k)) o[k] = src[k]; });
  return o;
}

function renderRanking(rows) {
  kit.update($('ranking'), rows.map(function (r) {
    var tags = (r.isAi ? '<span class="tag">AI</span>' : '') + (r.bankrupt ? '<span class="tag red">破产</span>' : '');
    return '<tr' + (num(r.rank) <= 3 ? ' class="top"' : '') + '><td class="pos">' + num(r.rank) + '</td><td class="name">' +
      esc(r.name) + tags + '</td><td>' + num(r.score) + '</td><td>' + num(r.equity) + '</td><td>' + num(r.reportAcc).toFixed(1) +
      '%</td><td>' + num(r.taxFines) + '</td></tr>';
  }).join('') || '<tr><td colspan="6" class="name muted">本班暂无在册企业</td></tr>');
}

function renderRace(d) {
  var race = QintaraCharts.namedRace(d.race, d.ranking), series = race.series;
  QintaraCharts.race($('race'), race, options({ width: 700, height: 380, font: 13, lead: RACE_LEAD, palette: RACE_COLOURS,
    grey: '#b6c0cc', band: 'rgba(23,101,193,.10)', bandText: '#1765c1', label: '净资产走势（单位：万）' }));
  var table = $('raceTable');
  while (table.firstChild) table.removeChild(table.firstChild);
  table.appendChild(QintaraCharts.raceTable(race, '净资产走势（单位：万）'));
  kit.setText($('raceNote'), !series.length ? '第 1 期结算后显示各企业的净资产走势。' :
    series.length > RACE_LEAD ? '彩色为当前净资产前 ' + RACE_LEAD + ' 名，灰色细线为其余 ' + (series.length - RACE_LEAD) + ' 家企业。' :
    '共 ' + series.length + ' 家企业。');
}

function renderPeriods(periods) {
  var labels = periods.map(function (p) { return kit.str(p.label); });
  function pick(key) { return periods.map(function (p) { return p[key] === null || p[key] === undefined ? null : num(p[key]); }); }
  QintaraCharts.trend($('avgRevenue'), labels, pick('avgRevenue'), options({ width: 340, height: 170, font: 12, colour: '#1d4ed8', label: '每期平均营业收入（万）' }));
  QintaraCharts.trend($('avgProfit'), labels, pick('avgNetProfit'), options({ width: 340, height: 170, font: 12, colour: '#15803d', label: '每期平均净利润（万）' }));
  QintaraCharts.trend($('firstPassChart'), labels, pick('firstPassPct'), options({ width: 340, height: 170, font: 12, colour: '#d97706', top: 100, label: '每期报表一次通过率（%）' }));
  var none = '<tr><td colspan="4" class="name muted">尚未完成任何一期</td></tr>';
  kit.update($('averages'), periods.map(function (p) {
    return '<tr><td class="pos">' + esc(p.label) + '</td><td>' + num(p.companies) + '</td><td>' + orDash(p.avgRevenue) +
      '</td><td>' + orDash(p.avgNetProfit) + '</td></tr>';
  }).join('') || none);
  kit.update($('firstPass'), periods.map(function (p) {
    return '<tr><td class="pos">' + esc(p.label) + '</td><td>' + num(p.reported) + '</td><td>' + num(p.firstPassed) +
      '</td><td>' + percent(p.firstPassPct) + '</td></tr>';
  }).join('') || none);
}

function renderItems(items, periodsPlayed) {
  kit.update($('items'), items.map(function (it) {
    var pct = num(it.pct);
    return '<div class="item"><span class="txt"><b>' + esc(it.name) + '</b>：' + pct + '% 的报表填错（' + num(it.checked) +
      ' 份中 ' + num(it.wrong) + ' 份）</span><span class="meter" aria-hidden="true"><span class="fill" style="width:' + kit.pct(pct, 100) +
      '%"></span></span></div>';
  }).join('') || '<p class="muted">' + (periodsPlayed > 0 ? '没有填错的报表科目记录。' : '尚未完成任何一期。') + '</p>');
}

function render(d) {
  var title = '课堂复盘 · ' + kit.str(d.className);
  kit.setText($('title'), title);
  document.title = title;
  var played = num(d.periodsPlayed);
  kit.setText($('meta'), kit.str(d.date) + ' · 当前 ' + kit.str(d.periodLabel || '筹备期') + ' · 已完成 ' + played + ' 期经营 · ' +
    list(d.ranking).length + ' 家企业');
  kit.update($('sentences'), list(d.sentences).map(function (s) { return '<li>' + esc(s) + '</li>'; }).join(''));
  renderRanking(list(d.ranking));
  renderRace(d);
  renderPeriods(list(d.periods));
  renderItems(list(d.items), played);
  kit.show($('status'), false);
  kit.show($('content'), true);
  $('print').disabled = false;
  document.body.setAttribute('data-ready', '1');
}

$('print').addEventListener('click', function () { window.print(); });
kit.request('GET', '/api/teacher/debrief', null, {}, function (reply, text) {
  if (reply && reply.ok) return render(reply);
  kit.setText($('status'), '复盘数据加载失败：' + (reply ? kit.str(reply.msg) : text || '请求失败') + '。请刷新页面重试。');
  $('status').className = 'red';
});
