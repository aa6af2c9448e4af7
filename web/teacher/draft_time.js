// ---- a company's time in the contract draft ----
// The row shows what the teacher gave a company; the dialog behind the row's
// "挑单时间" button, and the buttons beside the current picker, change it.
var draftTimeFor = 0;  // id of the company the dialog is open for

function draftTimeText(c) {
  var parts = [];
  if (num(c.draftTimeFactor) > 1) parts.push('×' + num(c.draftTimeFactor));
  if (num(c.draftExtraSec) > 0) parts.push('+' + num(c.draftExtraSec) + '秒');
  return parts.join(' ');
}

function draftTimeTags(c) {
  var t = draftTimeText(c);
  return (t ? '<span class="tag">挑单' + esc(t) + '</span>' : '') + (c.draftHeld ? '<span class="tag amber">挑单计时已暂停</span>' : '');
}

function draftKey(act, id) { return (act === 'hold' || act === 'resume' ? 'draft_hold:' : 'draft_time:') + id; }

function draftButton(act, c, text, name) {
  var id = num(c.id);
  return '<button class="sm" data-dt="' + act + '" data-id="' + id + '"' + (kit.busy(draftKey(act, id)) ? kit.busyMark : '') +
    ' aria-label="' + esc(name) + '">' + esc(text) + '</button>';
}

// Beside the current picker: its time for this turn, 30 seconds more and the
// hold, one click away while the class waits.
function pickerControls(d, c) {
  if (!c || !(num(d.rules && d.rules.draftTimeoutSec) > 0)) return '';
  return '<div class="row picker">本轮限时 ' + num(c.draftTurnSec) + ' 秒 ' +
    draftButton('plus', c, '+30 秒', '+30 秒：给「' + kit.str(c.name) + '」每轮加时') +
    (c.draftHeld ? draftButton('resume', c, '恢复计时', '恢复计时：' + kit.str(c.name)) :
      draftButton('hold', c, '暂停计时', '暂停计时：' + kit.str(c.name))) + '</div>';
}

function sendDraftTime(c, factor, extra, el) {
  command(draftKey('set', c.id), el, { cmd: 'set_draft_time', compId: num(c.id), factor: factor, n: extra }, function (r) {
    if (r && r.ok && draftTimeFor === num(c.id)) {
      $('dtFactor').value = String(factor);
      $('dtExtra').value = String(extra);
    }
  });
}

function sendHold(c, held, el) {
  command(draftKey('hold', c.id), el, { cmd: held ? 'hold_draft_clock' : 'resume_draft_clock', compId: num(c.id) });
}

// The buttons of the dialog and beside the picker: act on the company's row.
function draftTimeAction(act, c, el) {
  if (!c) return;
  if (act === 'plus') sendDraftTime(c, Math.max(1, num(c.draftTimeFactor)), Math.min(600, num(c.draftExtraSec) + 30), el);
  else if (act === 'reset') sendDraftTime(c, 1, 0, el);
  else if (act === 'save') sendDraftTime(c, Math.trunc(num($('dtFactor').value)) || 1, Math.trunc(num($('dtExtra').value)), el);
  else if (act === 'hold' || act === 'resume') sendHold(c, act === 'hold', el);
}

function openDraftTime(id) {
  var c = findCompany(id);
  if (!c) return;
  draftTimeFor = id;
  $('dtFactor').value = String(Math.max(1, num(c.draftTimeFactor)));
  $('dtExtra').value = String(num(c.draftExtraSec));
  renderDraftTime();
  openDialog('dlgDraftTime');
}

// The dialog follows the class: what the company has now, and whether its
// countdown can be held (in a timed draft only).
function renderDraftTime() {
  var c = draftTimeFor ? findCompany(draftTimeFor) : null;
  if (!c || !doc) return;
  var base = num(doc.rules && doc.rules.draftTimeoutSec), id = num(c.id);
  kit.setText($('draftTimeHead'), '挑单时间 · ' + c.name);
  kit.setText($('dtInfo'), base > 0 ? '全班每轮挑单 ' + base + ' 秒；「' + c.name + '」每轮 ' + num(c.draftTurnSec) + ' 秒' +
    (c.draftHeld ? '，挑单计时已暂停。' : '。') : '本班挑单目前不限时（规则“挑单限时(秒)”为 0）；设置的加时在开启限时后生效。');
  kit.setText($('dtHold'), c.draftHeld ? '恢复该企业挑单计时' : '暂停该企业挑单计时');
  $('dtHold').setAttribute('data-dt', c.draftHeld ? 'resume' : 'hold');
  var holdable = doc.marketPhase === 'draft' && base > 0;
  ['dtSave', 'dtPlus', 'dtReset', 'dtHold'].forEach(function (bid) {
    var b = $(bid), busy = kit.busy(draftKey(b.getAttribute('data-dt'), id));
    if (busy || (bid === 'dtHold' && !holdable)) b.setAttribute('aria-disabled', 'true');
    else b.removeAttribute('aria-disabled');
  });
}
