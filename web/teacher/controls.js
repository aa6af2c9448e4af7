// ---- controls: every command button is guarded by its own key ----
function on(id, type, fn) { $(id).addEventListener(type, fn); }
function each(selector, fn) { Array.prototype.forEach.call(document.querySelectorAll(selector), fn); }

each('.mask', function (m) {
  m.addEventListener('click', function (e) {
    if (e.target === m || (e.target.hasAttribute && e.target.hasAttribute('data-close'))) closeDialog(m.id);
  });
});

on('rows', 'click', function (e) {
  var b = e.target.closest ? e.target.closest('button[data-act]') : null;
  if (!b || b.disabled) return;
  var id = Number(b.getAttribute('data-id')), act = b.getAttribute('data-act');
  var stage = b.hasAttribute('data-stage') ? Number(b.getAttribute('data-stage')) : undefined;
  var key = rowKey(act, id, stage);
  if (kit.busy(key)) return;
  var c = findCompany(id) || { id: id, name: '' };
  switch (act) {
    case 'detail': openDetail(id); break;
    case 'draftTime': openDraftTime(id); break;
    case 'rollback': command(key, b, { cmd: 'rollback', compId: id, stage: stage }); break;
    case 'rescue': command(key, b, { cmd: 'rescue_bankrupt', compId: id }); break;
    case 'solo': command(key, b, { cmd: 'convert_solo', compId: id }); break;
    case 'cash': adjustCash(c, key, b); break;
    case 'pin': resetPin(c, key, b); break;
    case 'kick': if (window.confirm('确定移除该公司？')) command(key, b, { cmd: 'kick', compId: id }); break;
  }
});

// ---- header and deck ----
on('loadNoticeClose', 'click', function () {
  dismissedNotice = (doc && doc.loadNotice) || '';
  kit.show($('loadNotice'), false);
});
on('classSel', 'change', function () {
  var sel = this;
  if (!doc || !sel.value || sel.value === String(doc.classId)) return;
  command('switch_class', sel, { cmd: 'switch_class', classId: sel.value }, function (r) { if ((!r || !r.ok) && doc) sel.value = String(doc.classId); });
});
on('newClass', 'click', function () {
  if (kit.busy('create_class')) return;
  var name = window.prompt('请输入新班级名称（例如：26会计1班）：');
  if (!name || !name.trim()) return;
  var classic = window.confirm('是否使用【经典教材兼容版（季度制）】？\n点“确定”用经典版，点“取消”用简化教学版（年度制）。');
  command('create_class', this, { cmd: 'create_class', className: name, preset: classic ? 'classic' : 'simple' });
});
on('openScreen', 'click', function () { window.open('/screen', '_blank'); });
on('openDebrief', 'click', function () { window.open('/teacher/debrief', 'qintara-debrief'); });
on('screenSel', 'change', function () {
  var sel = this;
  command('set_screen_view', sel, { cmd: 'set_screen_view', text: sel.value }, function (r) { if ((!r || !r.ok) && doc) sel.value = kit.str(doc.screenView); });
});
on('openRules', 'click', openRules);
on('saveRules', 'click', function () { saveRules(this); });
on('openRoster', 'click', function () { openDialog('dlgRoster'); });
on('openEvent', 'click', function () { renderEventList(); openDialog('dlgEvent'); });
on('theme', 'click', kit.toggleTheme);
on('copyCmd', 'click', function () {
  var first = list(doc && doc.urls)[0];
  var text = 'cmd /c start ' + (first || location.origin);
  function manual() { window.prompt('请复制下方命令并粘贴到极域/红蜘蛛【远程命令】：', text); }
  if (!navigator.clipboard || !navigator.clipboard.writeText) return manual();
  navigator.clipboard.writeText(text).then(function () {
    kit.notice('已复制极域远程命令：' + text + '（粘贴到极域【远程命令】即可全班一键打开）', false);
  }, manual);
});
on('flow', 'click', function () { if (doc) flowAction(doc, this); });
// The forced next period shares the flow button's key: one step of the cycle at a time.
on('forceNext', 'click', function () { confirmFlow('flow', this, 'next_period'); });
on('demo', 'click', function () {
  if (kit.busy('demo_setup')) return;
  // The tab is opened during the click so that pop-up blockers allow it.
  var tab = window.open('', '_blank');
  command('demo_setup', this, { cmd: 'demo_setup' }, function (r) {
    if (r && r.ok && r.demoToken && tab) tab.location.href = '/?demo_token=' + encodeURIComponent(r.demoToken);
    else if (tab) tab.close();
  });
});
on('groupSel', 'change', function () {
  var sel = this;
  command('set_group_mode', sel, { cmd: 'set_group_mode', groupMode: sel.value }, function (r) { if ((!r || !r.ok) && doc) sel.value = kit.str(doc.groupMode); });
});
on('addAi', 'click', function () { command('add_ai', this, { cmd: 'add_ai', n: 1 }); });
on('events', 'click', function (e) {
  var b = e.target, id = b.getAttribute && b.getAttribute('data-ev');
  if (id !== null && id !== undefined && !b.disabled) command('run_event:' + id, b, { cmd: 'run_event', text: id });
});
each('[data-timer]', function (b) {
  b.addEventListener('click', function () {
    command('set_timer:' + b.getAttribute('data-timer'), b, { cmd: 'set_timer', n: Number(b.getAttribute('data-timer')), text: b.getAttribute('data-label') });
  });
});
each('[data-cmd]', function (b) {
  b.addEventListener('click', function () { command(b.getAttribute('data-cmd'), b, { cmd: b.getAttribute('data-cmd') }); });
});
// A sent notice empties the form: the text, and the pop-up tick so that the
// next notice does not pop up unless asked to.
on('bcSend', 'click', function () {
  command('broadcast', this, { cmd: 'broadcast', text: $('bcText').value, compId: Number($('bcTarget').value) || 0, popup: $('bcPop').checked },
    function (r) { if (r && r.ok) { $('bcText').value = ''; $('bcPop').checked = false; } });
});
on('saveSlot', 'click', function () {
  command('save_slot', this, { cmd: 'save_slot', text: $('slotName').value }, function (r) { if (r && r.ok) $('slotName').value = ''; });
});
on('loadSlot', 'click', function () {
  var name = $('slotSel').value;
  if (!name) return kit.notice('暂无可读取的存档', true);
  if (!kit.busy('load_slot') && window.confirm('确定读取存档「' + name + '」？当前未保存的进度将被覆盖。')) command('load_slot', this, { cmd: 'load_slot', text: name });
});
on('restartCompanies', 'click', function () {
  if (!kit.busy('restart_companies') && window.confirm('确定保留全部企业与成员重新开始？\n当前进度会先自动存为「练习局」存档；各企业回到创立时的状态，企业名称、成员、角色、口令和已登录的页面都不变。'))
    command('restart_companies', this, { cmd: 'restart_companies' });
});
on('openGrades', 'click', openGrades);
on('saveWeights', 'click', function () { saveWeights(this); });
on('peerToggle', 'click', function () { togglePeer(this); });
on('resetClass', 'click', function () {
  if (!kit.busy('reset') && window.confirm('确定彻底清空并重置当前班级？所有企业数据将被清空！')) command('reset', this, { cmd: 'reset' });
});
on('search', 'input', renderTable);
// A company's draft time: the buttons beside the current picker and those of its dialog.
function onDraftTime(e) {
  var b = e.target.closest ? e.target.closest('[data-dt]') : null;
  if (!b || b.disabled || b.getAttribute('aria-disabled') === 'true') return;
  var id = b.hasAttribute('data-id') ? Number(b.getAttribute('data-id')) : draftTimeFor;
  draftTimeAction(b.getAttribute('data-dt'), findCompany(id), b);
}
on('draft', 'click', onDraftTime);
on('dlgDraftTime', 'click', onDraftTime);
each('[data-preset]', function (b) {
  b.addEventListener('click', function () { command('switch_preset', b, { cmd: 'switch_preset', preset: b.getAttribute('data-preset') }); });
});
on('saveEvent', 'click', function () {
  command('save_custom_event', this, { cmd: 'save_custom_event', event: { name: $('evName').value, kind: $('evKind').value,
    delta: Math.trunc(num($('evDelta').value)) } }, function (r) { if (r && r.ok) $('evName').value = ''; });
});
on('waits', 'click', function (e) {
  var b = e.target.closest ? e.target.closest('button[data-lift]') : null;
  if (!b || b.disabled) return;
  var id = b.getAttribute('data-lift');
  command('lift_wait:' + id, b, { cmd: 'lift_wait', text: id });
});
on('evList', 'click', function (e) {
  var b = e.target, id = b.getAttribute && b.getAttribute('data-delev');
  if (id !== null && id !== undefined && !b.disabled) command('delete_custom_event:' + id, b, { cmd: 'delete_custom_event', text: id });
});
on('importRoster', 'click', function () {
  command('import_roster', this, { cmd: 'import_roster', csvText: $('rosterText').value });
  closeDialog('dlgRoster');
});
document.addEventListener('keydown', function (e) {
  if (e.altKey && !e.ctrlKey && !e.metaKey && e.keyCode === 80) {
    e.preventDefault();
    command('pause', document.querySelector('[data-cmd="pause"]'), { cmd: 'pause' });
  }
});

kit.noticeMillis = 4500;
kit.applyStoredTheme();
kit.onRelease(redraw);
kit.everyHalfSecond(tick);
stream = kit.liveView('/events?role=teacher', { delay: 200, render: render, connection: setConnected });
