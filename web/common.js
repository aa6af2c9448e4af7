// The page kit shared by the built-in pages, as the global QintaraKit:
// text and number helpers, element updates that leave alone what the user is
// typing, the market names of a view's rule book, the notice box, the colour
// theme, JSON requests, guards for command buttons, the countdown clock and
// the live view kept from the event stream.
// The pages run on old lab browsers: ES2015 syntax at most, and only what
// Chrome 49 offers.
//
// A page takes it in through the build's include lines: common.js in a
// script of its own before its sections, common.css in its style. It then
// opens kit.liveView(url, { delay, render, connection }) and draws each view
// with kit.update / kit.setText / kit.show into elements that stay; it sends
// commands inside kit.guard(key, button, task), draws the buttons of a key
// that kit.busy reports as disabled and redraws on kit.onRelease; kit.notice
// writes into its element #notice and says it to screen readers, as
// kit.announce does for anything else the page tells; kit.openDialog and
// kit.closeDialog move the keyboard focus into a dialog and back.
var QintaraKit = (function () {
  'use strict';
  var kit = {};

  // ---- text and numbers ----
  var ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  // HTML-escapes any value; null and undefined become ''.
  kit.esc = function (v) { return kit.str(v).replace(/[&<>"']/g, function (c) { return ESC[c]; }); };
  kit.str = function (v) { return v === undefined || v === null ? '' : String(v); };
  // A finite number, or 0 for anything else.
  kit.num = function (v) { var x = Number(v); return isFinite(x) ? x : 0; };
  kit.list = function (v) { return Array.isArray(v) ? v : []; };
  kit.has = function (o, key) { return !!o && Object.prototype.hasOwnProperty.call(o, key); };
  kit.two = function (x) { return (x < 10 ? '0' : '') + x; };
  // a as a whole percentage of b, held between 0 and 100; 0 when b is not positive.
  kit.pct = function (a, b) {
    if (!(b > 0)) return 0;
    var p = Math.round(a * 100 / b);
    return p < 0 ? 0 : (p > 100 ? 100 : p);
  };
  // Seconds as minutes, a colon and two digits: 65 -> "1:05".
  kit.clock = function (seconds) { return Math.floor(seconds / 60) + ':' + kit.two(seconds % 60); };
  // Whole seconds left until a Unix time in seconds; 0 when none is set or it has passed.
  kit.secondsLeft = function (endAt) {
    var end = kit.num(endAt), left = end - Math.floor(Date.now() / 1000);
    return end > 0 && left > 0 ? left : 0;
  };

  // ---- elements ----
  kit.byId = function (id) { return document.getElementById(id); };
  kit.show = function (el, on) { if (el) el.style.display = on ? '' : 'none'; };
  kit.setText = function (el, text) {
    var t = kit.str(text);
    if (el && el.textContent !== t) el.textContent = t;
  };
  kit.toggleClass = function (el, name, on) { if (el) el.classList.toggle(name, !!on); };

  // Brings an element's content to the given markup while keeping every node
  // that stays the same: only changed text, attributes and rows are touched.
  // Form controls are never replaced or refilled while they stay in the markup
  // (matched by position, tag and id), so their value, caret, selection and
  // focus survive whatever the redraw brings. A control with an id that moved
  // behind new nodes is kept in place and the nodes before it are rebuilt.
  kit.update = function (el, html) {
    if (!el) return;
    var source = document.createElement(el.nodeName);
    source.innerHTML = html;
    morphChildren(el, source);
  };

  // What the user chose lives in these properties; a redraw leaves them alone.
  var LIVE_ATTRIBUTES = { INPUT: { value: 1, checked: 1 }, OPTION: { selected: 1 }, TEXTAREA: { value: 1 } };

  function sameNode(a, b) {
    if (a.nodeType !== b.nodeType || a.nodeName !== b.nodeName) return false;
    if (a.nodeType !== 1) return true;
    return a.id === b.id && a.getAttribute('type') === b.getAttribute('type');
  }

  function laterSibling(parent, from, id) {
    for (var i = from; i < parent.childNodes.length; i++) {
      if (parent.childNodes[i].id === id) return parent.childNodes[i];
    }
    return null;
  }

  function morphChildren(target, source) {
    var index = 0, incoming = source.firstChild;
    while (incoming) {
      var next = incoming.nextSibling, current = target.childNodes[index] || null;
      if (current && sameNode(current, incoming)) {
        morphNode(current, incoming);
      } else {
        var kept = incoming.nodeType === 1 && incoming.id ? laterSibling(target, index + 1, incoming.id) : null;
        if (kept && sameNode(kept, incoming)) {
          while (target.childNodes[index] !== kept) target.removeChild(target.childNodes[index]);
          morphNode(kept, incoming);
        } else {
          target.insertBefore(incoming, current);
        }
      }
      index++;
      incoming = next;
    }
    while (target.childNodes.length > index) target.removeChild(target.lastChild);
  }

  function morphNode(current, incoming) {
    if (current.nodeType !== 1) {
      if (current.nodeValue !== incoming.nodeValue) current.nodeValue = incoming.nodeValue;
      return;
    }
    syncAttributes(current, incoming);
    if (current.nodeName !== 'TEXTAREA') morphChildren(current, incoming);
  }

  function syncAttributes(current, incoming) {
    var live = LIVE_ATTRIBUTES[current.nodeName] || {}, i, a;
    for (i = current.attributes.length - 1; i >= 0; i--) {
      a = current.attributes[i].name;
      if (!live[a] && !incoming.hasAttribute(a)) current.removeAttribute(a);
    }
    for (i = 0; i < incoming.attributes.length; i++) {
      a = incoming.attributes[i];
      if (!live[a.name] && current.getAttribute(a.name) !== a.value) current.setAttribute(a.name, a.value);
    }
  }

  // ---- the rule book of a view (its key "ruleBook") ----
  // A market's short name for a contract's market key: "通用" for a contract
  // without one (the simple rules), the key itself for a market not listed.
  kit.marketName = function (book, code) {
    if (!code) return '通用';
    var markets = kit.list(book && book.markets);
    for (var i = 0; i < markets.length; i++) if (markets[i].code === code) return kit.str(markets[i].shortLabel);
    return kit.str(code);
  };

  // ---- local storage (absent or blocked storage lasts for this visit only) ----
  kit.storeGet = function (key) { try { return window.localStorage.getItem(key) || ''; } catch (e) { return ''; } };
  kit.storeSet = function (key, v) { try { window.localStorage.setItem(key, v); } catch (e) { /* kept in memory only */ } };
  kit.storeDel = function (key) { try { window.localStorage.removeItem(key); } catch (e) { /* nothing stored */ } };

  // ---- colour theme: body class "dark", remembered under erp_theme ----
  kit.applyStoredTheme = function () { kit.toggleClass(document.body, 'dark', kit.storeGet('erp_theme') === 'dark'); };
  kit.toggleTheme = function () {
    var dark = !document.body.classList.contains('dark');
    kit.toggleClass(document.body, 'dark', dark);
    kit.storeSet('erp_theme', dark ? 'dark' : 'light');
  };

  // ---- what a screen reader says: two live regions that stay in the page ----
  // What a sighted user sees change (a notice, a turn, a broadcast, a
  // countdown's last seconds) is written into one of two hidden live regions,
  // polite or urgent. They exist from the start, since a region added with its
  // text is not read out; the text is set a moment after it is cleared, so the
  // same words twice are read twice.
  var regions = {};
  function liveRegion(urgent) {
    var key = urgent ? 'urgent' : 'polite';
    if (regions[key] && regions[key].parentNode) return regions[key];
    var el = document.createElement('div');
    el.className = 'sr-only';
    el.id = urgent ? 'liveAlert' : 'liveStatus';
    el.setAttribute('role', urgent ? 'alert' : 'status');
    el.setAttribute('aria-live', urgent ? 'assertive' : 'polite');
    el.setAttribute('aria-atomic', 'true');
    document.body.appendChild(el);
    regions[key] = el;
    return el;
  }
  kit.announce = function (text, urgent) {
    var el = liveRegion(!!urgent), t = kit.str(text);
    el.textContent = '';
    setTimeout(function () { el.textContent = t; }, 80);
  };
  if (document.body) { liveRegion(false); liveRegion(true); }

  // ---- notice box (#notice): the newest message for a few seconds ----
  var noticeTimer = 0;
  kit.noticeMillis = 5000;
  kit.notice = function (msg, isError) {
    var box = kit.byId('notice');
    box.textContent = kit.str(msg);
    box.className = 'notice' + (isError ? ' err' : '');
    kit.show(box, true);
    kit.announce(msg, isError);
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { kit.show(box, false); }, kit.noticeMillis);
  };

  // ---- dialogs ----
  // An open dialog takes the keyboard focus (its [data-autofocus] element, or
  // the dialog itself), keeps it (Tab and Shift+Tab wrap around inside it),
  // closes on Esc through its own close function, and gives the focus back to
  // where it was when it closes.
  var dialogs = [];
  var FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), ' +
    'textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

  function focusables(el) {
    return Array.prototype.filter.call(el.querySelectorAll(FOCUSABLE), function (f) { return f.offsetWidth > 0 || f.offsetHeight > 0; });
  }
  function topDialog() { return dialogs.length ? dialogs[dialogs.length - 1] : null; }

  // Shows the dialog element and moves the focus into it; close() is what Esc does.
  kit.openDialog = function (el, close) {
    var open = null;
    for (var i = 0; i < dialogs.length; i++) if (dialogs[i].el === el) open = dialogs[i];
    if (!open) dialogs.push({ el: el, back: document.activeElement, close: close });
    kit.show(el, true);
    var box = el.querySelector('[role="dialog"]') || el, first = el.querySelector('[data-autofocus]') || box;
    if (!first.hasAttribute('tabindex') && first === box) box.setAttribute('tabindex', '-1');
    first.focus();
  };
  kit.closeDialog = function (el) {
    kit.show(el, false);
    for (var i = dialogs.length - 1; i >= 0; i--) {
      if (dialogs[i].el !== el) continue;
      var back = dialogs[i].back;
      dialogs.splice(i, 1);
      if (back && back.focus && document.documentElement.contains(back)) back.focus();
    }
  };
  document.addEventListener('keydown', function (e) {
    var top = topDialog();
    if (!top) return;
    if (e.keyCode === 27) { e.preventDefault(); top.close(); return; }
    if (e.keyCode !== 9) return;
    var list = focusables(top.el);
    if (!list.length) { e.preventDefault(); return; }
    var first = list[0], last = list[list.length - 1], at = document.activeElement;
    var inside = top.el.contains(at);
    if (e.shiftKey && (at === first || !inside)) { e.preventDefault(); last.focus(); }
    else if (!e.shiftKey && (at === last || !inside)) { e.preventDefault(); first.focus(); }
  }, false);

  // ---- requests ----
  // Sends a request with a JSON body (none when body is null) and calls
  // done(reply) with the reply envelope, or done(null, text) when no envelope
  // came back: text is the server's own plain-text answer to a refused
  // request, '' when the request failed on the way.
  kit.request = function (method, url, body, headers, done) {
    var x = new XMLHttpRequest();
    x.open(method, url, true);
    x.timeout = 20000;
    if (body !== null) x.setRequestHeader('Content-Type', 'application/json');
    for (var h in headers) if (kit.has(headers, h)) x.setRequestHeader(h, headers[h]);
    x.onreadystatechange = function () {
      if (x.readyState !== 4) return;
      var reply = null;
      if (x.status === 200) { try { reply = JSON.parse(x.responseText); } catch (e) { reply = null; } }
      if (reply && typeof reply === 'object') done(reply);
      else done(null, x.status && x.status !== 200 ? kit.str(x.responseText).trim() : '');
    };
    x.send(body === null ? null : JSON.stringify(body));
  };

  // ---- guards for command buttons ----
  // A command in flight holds its key from the click until its reply has
  // arrived and then a view with a higher version than the one shown at the
  // reply has been rendered, or one second has passed: a double click or an
  // impatient second click sends nothing more. Pages draw the buttons of a
  // key held here as disabled (kit.busy) and redraw when a key is released.
  // However fast the reply and the next view come, the key is held for at
  // least the longest double click (Windows allows 500 ms between its clicks),
  // so the second click of a double click never finds the button free again.
  var DOUBLE_CLICK_MS = 600;
  // A button in flight is marked aria-disabled, not disabled, so that the
  // keyboard focus stays on it; other controls (a selector) are disabled and
  // get the focus back when they are released.
  var inFlight = {}, renderedVersion = null, releaseHooks = [];
  kit.busy = function (key) { return kit.has(inFlight, key); };
  kit.onRelease = function (fn) { releaseHooks.push(fn); };

  // Runs task(settled) unless the key is already in flight; the task calls
  // settled() once the command's last reply (or failure) is in. The element,
  // when given, is disabled at once. Returns whether the task was started.
  kit.guard = function (key, el, task) {
    if (kit.busy(key)) return false;
    var entry = { el: el || null, replied: false, after: null, timer: 0, since: Date.now(),
                  focused: !!el && el === document.activeElement };
    inFlight[key] = entry;
    holdElement(entry.el, true);
    task(function settled() {
      if (inFlight[key] !== entry || entry.replied) return;
      entry.replied = true;
      entry.after = renderedVersion;
      entry.timer = setTimeout(function () { release(key); }, 1000);
    });
    return true;
  };

  function release(key) {
    var entry = inFlight[key];
    if (!entry) return;
    var early = entry.since + DOUBLE_CLICK_MS - Date.now();
    clearTimeout(entry.timer);
    if (early > 0) {
      entry.timer = setTimeout(function () { release(key); }, early);
      return;
    }
    delete inFlight[key];
    holdElement(entry.el, false);
    for (var i = 0; i < releaseHooks.length; i++) releaseHooks[i]();
    var lost = !document.activeElement || document.activeElement === document.body;
    if (entry.focused && lost && entry.el && document.documentElement.contains(entry.el) && !entry.el.disabled) entry.el.focus();
  }

  // The mark of a control whose command is in flight (kit.busyMark for markup).
  kit.busyMark = ' aria-disabled="true"';
  function holdElement(el, on) {
    if (!el) return;
    if (el.nodeName === 'BUTTON' || el.nodeName === 'A') {
      if (on) el.setAttribute('aria-disabled', 'true'); else el.removeAttribute('aria-disabled');
    } else {
      el.disabled = on;
    }
  }

  function noteRendered(version) {
    renderedVersion = version;
    for (var key in inFlight) {
      var e = inFlight[key];
      if (kit.has(inFlight, key) && e.replied && (e.after === null || version > e.after)) release(key);
    }
  }

  // ---- timers ----
  // Returns schedule(): the first call runs fn after the delay, later calls
  // meanwhile do nothing, so a burst of messages is drawn once, with the newest.
  kit.throttle = function (fn, delay) {
    var pending = false;
    return function schedule() {
      if (pending) return;
      pending = true;
      setTimeout(function () { pending = false; fn(); }, delay);
    };
  };
  kit.everyHalfSecond = function (fn) { fn(); return setInterval(fn, 500); };

  // ---- the live view from the event stream ----
  // A plain message carries the whole view; a "patch" message carries the
  // top-level keys whose text changed since the last message, with the keys
  // to remove listed under "$drop". The first message of every connection is
  // whole; a patch that finds no whole view of its own connection is ignored,
  // so a view is never patched across a reconnect. A student's board comes as
  // its changed rows under "$board", from the board version it names, and
  // the student's company as its changed fields under "$me"; a page whose
  // board or company does not fit the patch opens the stream anew, which
  // brings the whole view. Rendering is throttled.
  //
  // A connection counts as up once its first whole view has arrived, not when
  // the stream opens: what the server gives a page for talking back to it
  // (the console's token, new after a restart) comes with that view.
  var current = null;
  // Callers waiting at most for a connection to come up.
  var MAX_WAITING = 32;

  // Opens the stream at url; options: delay (ms between renders), render(view)
  // and connection(isUp). Returns { view(), whenUp(fn, waitMs), close() }.
  kit.liveView = function (url, options) {
    var es = null, view = null, whole = false, closed = false, reopenTimer = 0, waiting = [];
    // The version of the board the view holds, when it came from a "$board"
    // patch; null after a whole board.
    var boardVersion = null;
    var scheduleRender = kit.throttle(function () {
      if (closed || !view) return;
      options.render(view);
      noteRendered(kit.num(view.version));
    }, options.delay);

    function receive(data, isPatch) {
      var doc;
      try { doc = JSON.parse(data); } catch (e) { return; }
      if (!doc || typeof doc !== 'object' || Array.isArray(doc)) return;
      if (isPatch) {
        if (!whole || !view) return;
        if (kit.has(doc, '$board')) {
          var board = patchedBoard(view.board, boardVersion, doc.$board);
          if (!board) { restart(); return; }
          view.board = board;
          boardVersion = doc.$board.to;
        } else if (kit.has(doc, 'board')) {
          boardVersion = null;
        }
        if (kit.has(doc, '$me') && !patchCompany(view.me, doc.$me)) { restart(); return; }
        applyPatch(view, doc);
      } else {
        var first = !whole;
        view = doc;
        whole = true;
        boardVersion = null;
        if (first) {
          options.connection(true);
          settleWaiting(view);
        }
      }
      scheduleRender();
    }

    // Hands every waiting caller the view (null: none came in time, or the
    // stream was closed).
    function settleWaiting(v) {
      var callers = waiting;
      waiting = [];
      for (var i = 0; i < callers.length; i++) {
        clearTimeout(callers[i].timer);
        callers[i].fn(v);
      }
    }

    // A new connection in place of the open one: its first message is whole.
    function restart() {
      if (es) es.close();
      es = null;
      whole = false;
      open();
    }

    function open() {
      var source = new EventSource(url);
      es = source;
      source.onopen = function () {
        if (es !== source) return;
        whole = false;
      };
      source.onerror = function () {
        if (es !== source) return;
        whole = false;
        options.connection(false);
        // The browser retries by itself unless the server refused the stream outright.
        if (source.readyState === 2) {
          clearTimeout(reopenTimer);
          reopenTimer = setTimeout(function () { if (!closed && es === source) open(); }, 3000);
        }
      };
      source.onmessage = function (ev) { if (es === source) receive(ev.data, false); };
      source.addEventListener('patch', function (ev) { if (es === source) receive(ev.data, true); });
    }

    var handle = {
      view: function () { return view; },
      // Calls fn(view) with the newest view once the connection is up: at
      // once when it is, else when the first view of the next connection
      // arrives; fn(null) when none has come within waitMs.
      whenUp: function (fn, waitMs) {
        if (!closed && whole && view) { fn(view); return; }
        if (closed || waiting.length >= MAX_WAITING) { fn(null); return; }
        var caller = { fn: fn, timer: 0 };
        caller.timer = setTimeout(function () {
          var i = waiting.indexOf(caller);
          if (i >= 0) waiting.splice(i, 1);
          fn(null);
        }, waitMs);
        waiting.push(caller);
      },
      close: function () {
        closed = true;
        clearTimeout(reopenTimer);
        if (es) es.close();
        es = null;
        if (current === handle) current = null;
        settleWaiting(null);
      }
    };
    current = handle;
    open();
    return handle;
  };

  function applyPatch(view, patch) {
    var drop = kit.list(patch.$drop);
    for (var key in patch) {
      if (kit.has(patch, key) && key.charAt(0) !== '$') view[key] = patch[key];
    }
    for (var i = 0; i < drop.length; i++) delete view[drop[i]];
  }

  // The board that `patch` ({from, to, rows, order}: new rows whole, changed
  // rows as their id and changed fields) makes of `board`, held
  // at `version` (null: not known, a whole board as sent); null when the
  // patch does not start from this board.
  function patchedBoard(board, version, patch) {
    if (!Array.isArray(board) || !patch || (version !== null && version !== patch.from)) return null;
    var byId = {}, placed = {}, order = [], out = [], i;
    for (i = 0; i < board.length; i++) { byId[board[i].id] = board[i]; order.push(board[i].id); }
    var rows = kit.list(patch.rows);
    // A row of a company already on the board holds the fields that changed.
    for (i = 0; i < rows.length; i++) {
      var was = kit.has(byId, String(rows[i].id)) ? byId[rows[i].id] : {};
      var merged = {};
      for (var key in was) if (kit.has(was, key)) merged[key] = was[key];
      for (key in rows[i]) if (kit.has(rows[i], key)) merged[key] = rows[i][key];
      byId[rows[i].id] = merged;
    }
    if (Array.isArray(patch.order)) order = patch.order;
    for (i = 0; i < order.length; i++) {
      if (!kit.has(byId, String(order[i]))) return null;
      placed[order[i]] = true;
      out.push(byId[order[i]]);
    }
    // A changed row that the order leaves out does not fit this board.
    for (i = 0; i < rows.length; i++) if (!placed[rows[i].id]) return null;
    return out;
  }

  // Sets the changed fields into the company; false, and nothing changed, when
  // a field is not one the company has.
  function patchCompany(me, fields) {
    if (!me || typeof me !== 'object' || !fields || typeof fields !== 'object') return false;
    for (var key in fields) if (kit.has(fields, key) && !kit.has(me, key)) return false;
    for (key in fields) if (kit.has(fields, key)) me[key] = fields[key];
    return true;
  }

  // A copy of the view kept by the open stream (null before the first one),
  // for checking what the page holds.
  Object.defineProperty(kit, 'view', {
    get: function () { var v = current && current.view(); return v ? JSON.parse(JSON.stringify(v)) : null; }
  });

  return kit;
}());
