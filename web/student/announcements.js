// ---- what a screen reader is told, and where the keyboard focus goes ----
// A sighted student sees the turn to pick, the countdown, a broadcast, the
// market's phase and a new stage at a glance; here they are said once, when
// they change. The focus stays on the control it was on when a redraw keeps
// it, and goes to the stage panel's title when the panel it was in is new.
var said = { turn: false, stage: '', phase: '', broadcastAt: 0, paused: false, mark: 0 };

// Whether the company's draft turn is now.
function myDraftTurn(s) {
  var me = s && s.me, order = list(s && s.draftOrder), idx = n(s && s.draftIdx);
  return !!me && s.marketPhase === 'draft' && idx >= 0 && idx < order.length && n(order[idx]) === n(me.id);
}

function announceChanges(s) {
  var me = s.me, stage = me ? s.year + '/' + s.half + '/' + n(me.stage) : '';
  if (said.stage && stage && stage !== said.stage) kit.announce('本公司已进入 ' + (STEPS[n(me.stage) - 1] || '下一阶段'));
  said.stage = stage;
  if (said.phase && s.marketPhase !== said.phase && PHASE_SAY[s.marketPhase]) kit.announce(PHASE_SAY[s.marketPhase]);
  said.phase = s.marketPhase;
  if (!!s.paused !== said.paused) {
    if (s.paused) kit.announce('老师已暂停全班操作', true);
    else if (said.paused) kit.announce('老师已恢复全班操作');
    said.paused = !!s.paused;
  }
  var turn = myDraftTurn(s);
  if (turn && !said.turn) {
    var seconds = n(me.draftTurnSec);
    kit.announce('现在正轮到贵公司挑选定向合同！' + (seconds > 0 ? '本轮限时 ' + seconds + ' 秒。' : ''), true);
    said.mark = 0;
  }
  said.turn = turn;
  var at = n(s.broadcastAt);
  // A pop-up broadcast is read out with its alert; a banner is said here.
  if (s.broadcast && at && at !== said.broadcastAt && !s.broadcastPop) kit.announce('教师广播：' + s.broadcast, true);
  said.broadcastAt = at;
}

// During the company's own draft turn: the last 30 and 10 seconds, and a hold.
function announceCountdown(s) {
  if (!myDraftTurn(s)) return;
  var left = kit.secondsLeft(s.timerEndAt), held = n(s.draftHeldRem) > 0 && !left;
  var mark = held ? -1 : (left > 0 && left <= 10 ? 10 : (left > 0 && left <= 30 ? 30 : 0));
  if (mark === said.mark) return;
  said.mark = mark;
  if (mark === -1) kit.announce('老师已暂停本公司的挑单计时，剩余 ' + kit.clock(n(s.draftHeldRem)));
  else if (mark) kit.announce('挑单剩余 ' + mark + ' 秒', mark === 10);
}

// The focused control as something to find again after a redraw: its id, or
// its command and parameter.
function focusedKey() {
  var a = document.activeElement;
  if (!a || a === document.body) return null;
  return { id: a.id, cmd: a.getAttribute && a.getAttribute('data-cmd'), p: a.getAttribute && (a.getAttribute('data-p') || a.getAttribute('data-id')),
    inPanel: byId('coPanel').contains(a) };
}

function refocus(before) {
  var a = document.activeElement;
  if (!before || (a && a !== document.body)) return;
  var again = before.id ? byId(before.id) : null;
  if (!again && before.cmd) {
    var same = document.querySelectorAll('[data-cmd="' + before.cmd + '"]');
    for (var i = 0; i < same.length && !again; i++) {
      if ((same[i].getAttribute('data-p') || same[i].getAttribute('data-id')) === before.p) again = same[i];
    }
  }
  if (again && !again.disabled && (again.offsetWidth || again.offsetHeight)) { again.focus(); return; }
  var title = before.inPanel ? byId('coPanel').querySelector('h3') : null;
  if (title) title.focus();
}
