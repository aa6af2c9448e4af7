// ---- the grade book: weights of the overall grade, peer rating, the grades
// as the workbook works them out, and the workbook download ----
var GRADE_WEIGHTS = [['score', '综合得分'], ['report', '报表一次通过率'], ['ops', '操作次数'], ['peer', '互评'], ['attendance', '出勤']];
var gradesSeq = 0;

function openGrades() {
  var w = (doc && doc.gradeWeights) || {};
  // The fields are made once per opening, so a redraw never touches what the teacher typed.
  $('weightsForm').innerHTML = GRADE_WEIGHTS.map(function (f) {
    return '<label class="f"><span>' + f[1] + '</span><input type="number" min="0" max="100" data-weight="' + f[0] +
      '" value="' + num(w[f[0]]) + '"></label>';
  }).join('');
  renderPeerSwitch(doc);
  openDialog('dlgGrades');
  loadGrades();
}

function loadGrades() {
  var seq = ++gradesSeq, body = $('gradesBody');
  body.innerHTML = '<p class="muted">正在计算总评...</p>';
  kit.request('GET', '/api/teacher/grades', null, {}, function (r, text) {
    if (seq !== gradesSeq) return;
    body.innerHTML = r && r.ok ? gradesHTML(r) : '<p class="bankrupt">' + esc((r && r.msg) || text || REQUEST_FAILED) + '</p>';
  });
}

function gradesHTML(r) {
  var rows = list(r.students);
  if (!rows.length) return '<p class="muted">暂无学生</p>';
  return '<p class="muted">共 ' + num(r.lessons) + ' 次课。下载的成绩册中，总评是随权重重算的公式，数值与此处相同。</p>' +
    '<table class="ct"><thead><tr><th>学号</th><th>姓名</th><th>企业</th><th>角色</th><th>综合得分</th><th>操作次数</th>' +
    '<th>互评</th><th>出勤</th><th>总评</th></tr></thead><tbody>' + rows.map(function (s) {
      var peer = s.peerMean === null || s.peerMean === undefined ? '—' : kit.str(Number(s.peerMean).toFixed(1)) + '（' + num(s.peerCount) + '人）';
      return '<tr><td>' + esc(s.studentId) + '</td><td>' + esc(s.name) + '</td><td>' + esc(s.company) + '</td><td>' + esc(s.role) +
        '</td><td>' + num(s.score) + '</td><td>' + num(s.ops) + '</td><td>' + esc(peer) + '</td><td>' + num(s.attended) +
        '</td><td class="grade"><b>' + esc(s.gradeText || '—') + '</b></td></tr>';
    }).join('') + '</tbody></table>';
}

function saveWeights(el) {
  var weights = {};
  GRADE_WEIGHTS.forEach(function (f) {
    weights[f[0]] = Math.trunc(num(document.querySelector('[data-weight="' + f[0] + '"]').value));
  });
  command('set_grade_weights', el, { cmd: 'set_grade_weights', weights: weights }, function (r) { if (r && r.ok) loadGrades(); });
}

// The switch follows the class: it opens rating while closed and closes it while open.
function renderPeerSwitch(d) {
  var p = (d && d.peerRating) || {};
  kit.setText($('peerToggle'), p.open ? '关闭组内互评' : '开启组内互评');
  kit.setText($('peerProgress'), p.open || num(p.given) > 0 ? '已互评 ' + num(p.given) + ' / ' + num(p.expected) + ' 项' : '');
}

function togglePeer(el) {
  var open = !!(doc && doc.peerRating && doc.peerRating.open);
  command('set_peer_rating', el, { cmd: 'set_peer_rating', n: open ? 0 : 1 });
}
