// ---- peer rating: while the teacher has it open, each member of a team
// rates every team mate 1 to 5; the page shows only the stars this student
// gave, never those received ----
function peerOpen(s, me) { return !!s.peerRatingOpen && me.mode === 'trio' && list(me.members).length > 1; }

function renderPeer(s, me) {
  var box = byId('coPeer'), open = peerOpen(s, me);
  kit.show(box, open);
  if (!open) { page.peer = null; page.peerKey = ''; return; }
  // The team mates the server lists are read again when the team changes.
  var key = page.token + '|' + list(me.members).map(function (m) { return m.role; }).join(',');
  if (key !== page.peerKey) { page.peerKey = key; loadPeer(); }
  kit.update(box, peerHTML());
}

function loadPeer() {
  var token = page.token;
  request('GET', '/api/peer?token=' + encodeURIComponent(token), null, function (r) {
    if (token !== page.token) return;
    if (r && r.ok) page.peer = list(r.teammates);
    else if (r) kit.notice(r.msg, true);
    redraw();
  });
}

function peerHTML() {
  var h = '<h3>组内互评 <small class="muted">为每位队友评 1～5 分，老师关闭互评前可以修改；被评的同学看不到谁给了几分</small></h3>';
  if (!page.peer) return h + '<div class="muted">正在读取互评...</div>';
  return h + page.peer.map(function (t) {
    var given = n(t.stars), stars = '';
    for (var k = 1; k <= 5; k++) {
      stars += btn('rate_peer', k + ' 分', { p: t.role + ':' + k, cls: k === given ? 'primary' : '', pressed: k === given,
        name: '给' + t.name + '评 ' + k + ' 分' });
    }
    return '<div class="row peer">' + esc(t.role) + '：' + esc(t.name) + ' ' + stars +
      '<span class="muted">' + (given ? '已评 ' + given + ' 分' : '尚未评分') + '</span></div>';
  }).join('');
}

function ratePeer(b) {
  var p = String(b.getAttribute('data-p')), cut = p.lastIndexOf(':');
  var rated = p.slice(0, cut), stars = n(p.slice(cut + 1));
  kit.guard(keyOf(b), b, function (settled) {
    request('POST', '/api/peer', { token: page.token, rated: rated, stars: stars }, function (r) {
      settled();
      if (!r) return;
      kit.notice(r.msg, !r.ok);
      if (r.ok && page.peer) {
        page.peer.forEach(function (t) { if (t.role === rated) t.stars = stars; });
        redraw();
      }
    });
  });
}
