// ---- the log box and the class leaderboard ----
function redrawLog() {
  var s = page.state, me = s && s.me;
  if (!me) return;
  var full = page.fullLog, entries = (full || list(me.log)).slice().reverse(), h = '<h3>经营流水（最新在上）</h3>';
  if (full) h += '<div class="row muted">已显示全部 ' + full.length + ' 条 ' + btn('foldLogs', '只看最近') + '</div>';
  else if (me.hasMoreLogs) h += '<div class="row">' + btn('loadLogs', '查看全部历史') + '</div>';
  h += '<ul class="log" tabindex="0" aria-label="经营流水，最新在上">' + entries.map(function (x) { return '<li>' + esc(x) + '</li>'; }).join('') + '</ul>';
  kit.update(byId('coLog'), h);
}

function boardHTML(s, me) {
  var rows = '', b = list(s.board);
  for (var i = 0; i < b.length; i++) {
    var it = b[i], st = n(it.stage);
    var mine = n(it.id) === n(me.id);
    rows += '<tr' + (mine ? ' class="me"' : '') + '><td>' + (i + 1) + '</td><td>' + esc(it.name) + (mine ? '<b class="mine">（本公司）</b>' : '') + '</td><td>' +
      (it.isAi ? 'AI' : (it.mode === 'solo' ? '一人' : '三人')) + '</td><td>' +
      (it.bankrupt ? '<b class="red">破产</b>' : esc(BOARD_STAGE[st] || st)) + '</td><td>' + n(it.equity) + '万</td><td>' + n(it.score) + '</td></tr>';
  }
  return '<h3>全班企业实时排行榜 <small class="muted">按净资产排序</small></h3><table class="board"><caption class="sr-only">全班企业实时排行榜，按净资产排序</caption>' +
    headRow(['名次', '企业', '类型', '阶段', '净资产', '综合分']) +
    (rows || '<tr><td colspan="6" class="muted">暂无企业</td></tr>') + '</table>';
}
