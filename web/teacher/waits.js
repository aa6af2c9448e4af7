// ---- waits of the registration desk: an address that typed too many wrong
// codes or PINs, or founded companies too fast, waits; the teacher sees each
// wait with its time left and may lift it ----
var waitsDoc = null;   // the document whose waits are counted down
var waitsSince = 0;    // when it arrived (ms)

function waitLeft(w) { return Math.max(0, num(w.secondsLeft) - Math.floor((Date.now() - waitsSince) / 1000)); }

// Redrawn every half second: the times count down and ended waits go.
function renderWaits(d) {
  if (d !== waitsDoc) { waitsDoc = d; waitsSince = Date.now(); }
  var waits = list(d && d.waits).filter(function (w) { return waitLeft(w) > 0; });
  kit.show($('waitsCard'), waits.length > 0);
  kit.update($('waits'), waits.map(function (w) {
    var who = w.address || '所有电脑', key = 'lift_wait:' + w.id;
    return '<tr><td>' + esc(who) + '</td><td>' + esc(w.what) + '</td><td class="num">' + kit.clock(waitLeft(w)) +
      '</td><td><button class="sm" data-lift="' + esc(w.id) + '" aria-label="' + esc('解除 ' + who + ' 的等待：' + w.what) + '"' +
      (kit.busy(key) ? ' disabled' : '') + '>解除</button></td></tr>';
  }).join(''));
}
