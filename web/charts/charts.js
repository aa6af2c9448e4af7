// Line charts drawn as SVG by the pages themselves, as the global
// QintaraCharts: the equity race of the whole class (the classroom screen and
// the class debrief) and the small per-period charts of one figure (the
// company detail and the debrief). Texts go in as text nodes, never as
// markup, so names from the server need no escaping here. ES2015 at most.
// Every chart is an image with a text alternative that says what it shows
// (o.label, then its figures in words); the race's figures also come as a
// table (charts.raceTable) for the page to place where a screen reader finds it.
var QintaraCharts = (function () {
  'use strict';
  var charts = {};
  var SVG = 'http://www.w3.org/2000/svg';

  function node(name, attrs, text) {
    var el = document.createElementNS(SVG, name);
    for (var k in attrs) if (Object.prototype.hasOwnProperty.call(attrs, k)) el.setAttribute(k, String(attrs[k]));
    if (text !== undefined) el.textContent = String(text);
    return el;
  }
  function finite(v) { return typeof v === 'number' && isFinite(v); }
  function round1(x) { return Math.round(x * 10) / 10; }

  // Width of a text in a font of `size` pixels: Chinese characters are about
  // one em wide, Latin letters and digits a little over half.
  function textWidth(text, size) {
    var w = 0;
    for (var i = 0; i < text.length; i++) w += text.charCodeAt(i) > 255 ? 1 : 0.6;
    return w * size;
  }
  // The text cut with an ellipsis to at most `width` pixels.
  function fitText(text, size, width) {
    var s = String(text);
    if (textWidth(s, size) <= width) return s;
    while (s.length > 1 && textWidth(s + '…', size) > width) s = s.slice(0, -1);
    return s + '…';
  }

  // Round tick values that cover lo..hi with about `count` steps. A single
  // value gets room on both sides, a single 0 only above: figures that are
  // all 0 draw on the floor of the chart, not in the middle of a negative axis.
  function ticks(lo, hi, count) {
    if (!(hi > lo)) { if (lo !== 0) lo -= 10; hi += 10; }
    var raw = (hi - lo) / count, mag = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10)), step = mag;
    [1, 2, 2.5, 5, 10].some(function (m) { step = m * mag; return step >= raw; });
    step = Math.max(1, step);  // the figures are whole 万
    var out = [], first = Math.floor(lo / step) * step, last = Math.ceil(hi / step) * step;
    for (var v = first, i = 0; v <= last + step / 2 && i < 50; v += step, i++) out.push(round1(v));
    return out;
  }

  // The value range of the numbers in the lists, null when there is none.
  function range(lists) {
    var lo = Infinity, hi = -Infinity;
    lists.forEach(function (values) {
      values.forEach(function (v) { if (finite(v)) { lo = Math.min(lo, v); hi = Math.max(hi, v); } });
    });
    return lo <= hi ? { lo: lo, hi: hi } : null;
  }

  // Path data through the numbers of `values`, broken where a value is missing.
  function pathData(values, x, y) {
    var d = '', pen = false;
    values.forEach(function (v, i) {
      if (!finite(v)) { pen = false; return; }
      d += (pen ? 'L' : 'M') + round1(x(i)) + ' ' + round1(y(v));
      pen = true;
    });
    return d;
  }

  // Spreads label centres (sorted top to bottom) at least `gap` apart inside lo..hi.
  function spread(items, gap, lo, hi) {
    items.sort(function (a, b) { return a.y - b.y; });
    for (var i = 0; i < items.length; i++) {
      items[i].y = Math.max(items[i].y, i ? items[i - 1].y + gap : lo);
    }
    for (var j = items.length - 1; j >= 0; j--) {
      items[j].y = Math.min(items[j].y, j < items.length - 1 ? items[j + 1].y - gap : hi);
    }
  }

  function svgRoot(host, width, height) {
    while (host.firstChild) host.removeChild(host.firstChild);
    var svg = node('svg', { viewBox: '0 0 ' + width + ' ' + height, width: width, height: height, role: 'img' });
    svg.style.display = 'block';
    host.appendChild(svg);
    return svg;
  }

  // The chart's text alternative: its label, then what it shows in words.
  function describe(svg, label, words) {
    var text = (label ? label + '：' : '') + words;
    svg.setAttribute('aria-label', text);
    svg.insertBefore(node('title', {}, text), svg.firstChild);
  }
  function valueWords(labels, values) {
    var words = [];
    labels.forEach(function (l, i) { if (finite(values[i])) words.push(l + ' ' + values[i]); });
    return words;
  }

  // The chart's words for having nothing to draw, in its middle.
  function emptyNote(svg, o) {
    svg.appendChild(node('text', { x: o.width / 2, y: o.height / 2, 'text-anchor': 'middle', 'font-size': o.font, fill: o.muted }, o.empty));
    return svg;
  }

  // Axis frame shared by both charts: horizontal grid lines with their values
  // on the left, period labels along the bottom (thinned out where they would
  // touch). Returns the x and y mappings.
  function frame(svg, box, labels, tickValues, o) {
    var lo = tickValues[0], hi = tickValues[tickValues.length - 1];
    var n = labels.length, plotW = box.right - box.left, plotH = box.bottom - box.top;
    var x = function (i) { return n <= 1 ? box.left + plotW / 2 : box.left + i * plotW / (n - 1); };
    var y = function (v) { return box.bottom - (v - lo) * plotH / (hi - lo); };
    tickValues.forEach(function (v) {
      svg.appendChild(node('line', { x1: box.left, x2: box.right, y1: round1(y(v)), y2: round1(y(v)),
        stroke: v === 0 ? o.zero : o.grid, 'stroke-width': v === 0 ? 2 : 1 }));
      svg.appendChild(node('text', { x: box.left - o.font * 0.4, y: round1(y(v) + o.font * 0.35), 'text-anchor': 'end',
        'font-size': o.font, fill: o.muted }, v));
    });
    var widest = 0;
    labels.forEach(function (l) { widest = Math.max(widest, textWidth(String(l), o.font)); });
    var step = n > 1 ? plotW / (n - 1) : plotW, every = Math.max(1, Math.ceil((widest + o.font) / step));
    labels.forEach(function (l, i) {
      if (i % every !== 0 && i !== n - 1) return;
      svg.appendChild(node('text', { x: round1(x(i)), y: round1(box.bottom + o.font * 1.5), 'text-anchor': 'middle',
        'font-size': o.font, fill: o.muted }, l));
    });
    return { x: x, y: y };
  }

  // The race of the server ({ periods, current, series: [{ id, equity }] })
  // with each line's company name taken from `rows` (the board or the
  // ranking: [{ id, name }]).
  charts.namedRace = function (race, rows) {
    var names = {};
    (Array.isArray(rows) ? rows : []).forEach(function (r) { names[r.id] = r.name; });
    var series = race && Array.isArray(race.series) ? race.series : [];
    return {
      periods: race && Array.isArray(race.periods) ? race.periods : [],
      current: race ? race.current : -1,
      series: series.map(function (s) {
        return { name: Object.prototype.hasOwnProperty.call(names, s.id) ? String(names[s.id]) : '', equity: s.equity };
      })
    };
  };

  // The equity race: race = { periods, current, series: [{ name, equity }] }
  // with the series leading first. The first `o.lead` series are drawn in the
  // colours of o.palette with their names at their line ends, the rest as thin
  // grey lines beneath; the current period is marked with a band; with no
  // figure at all the chart says so. Options: width, height, font (px),
  // palette, grey, grid, zero, muted, text, empty, band, bandText, lead.
  charts.race = function (host, race, o) {
    var svg = svgRoot(host, o.width, o.height);
    var periods = (race && Array.isArray(race.periods) ? race.periods : []).map(String);
    var series = race && Array.isArray(race.series) ? race.series : [];
    var values = series.map(function (s) { return Array.isArray(s.equity) ? s.equity : []; });
    var r = range(values);
    if (!periods.length || !r) {
      describe(svg, o.label, o.empty || '暂无数据');
      return emptyNote(svg, o);
    }
    var lead = Math.min(o.lead, series.length), f = o.font;
    var leaders = [];
    series.slice(0, 3).forEach(function (s, i) {
      for (var p = values[i].length - 1; p >= 0; p--) if (finite(values[i][p])) { leaders.push(s.name + ' ' + values[i][p]); return; }
    });
    describe(svg, o.label, series.length + ' 家企业，' + periods[0] + ' 至 ' + periods[periods.length - 1] +
      (leaders.length ? '；最新领先：' + leaders.join('，') : '') + '。');
    var tickValues = ticks(r.lo, r.hi, 5);
    var tickWidth = 0;
    tickValues.forEach(function (v) { tickWidth = Math.max(tickWidth, textWidth(String(v), f)); });
    var nameSize = f * 1.2, nameWidth = Math.min(nameSize * 6.5, o.width * 0.24);
    var box = { left: tickWidth + f, right: o.width - nameWidth - f * 1.6, top: f * 1.8, bottom: o.height - f * 2.2 };
    var current = Math.floor(Number(race.current));
    if (current >= 0 && current < periods.length) {
      var step = periods.length > 1 ? (box.right - box.left) / (periods.length - 1) : f * 6;
      var bandW = Math.min(step * 0.6, f * 5);
      var bx = periods.length > 1 ? box.left + current * step : (box.left + box.right) / 2;
      svg.appendChild(node('rect', { x: round1(bx - bandW / 2), y: round1(box.top - f * 0.2), width: round1(bandW),
        height: round1(box.bottom - box.top + f * 0.2), fill: o.band, rx: f * 0.3 }));
      svg.appendChild(node('text', { x: round1(bx), y: round1(box.top - f * 0.5), 'text-anchor': 'middle',
        'font-size': f, 'font-weight': 'bold', fill: o.bandText }, '本期'));
    }
    var axis = frame(svg, box, periods, tickValues, o);
    for (var g = series.length - 1; g >= lead; g--) {
      svg.appendChild(node('path', { d: pathData(values[g], axis.x, axis.y), fill: 'none', stroke: o.grey,
        'stroke-width': Math.max(1, f * 0.08), 'stroke-linejoin': 'round', opacity: 0.75 }));
    }
    var labels = [];
    for (var k = lead - 1; k >= 0; k--) {
      var colour = o.palette[k % o.palette.length], line = values[k], last = -1;
      svg.appendChild(node('path', { d: pathData(line, axis.x, axis.y), fill: 'none', stroke: colour,
        'stroke-width': round1(f * 0.22), 'stroke-linejoin': 'round', 'stroke-linecap': 'round' }));
      line.forEach(function (v, i) {
        if (!finite(v)) return;
        last = i;
        svg.appendChild(node('circle', { cx: round1(axis.x(i)), cy: round1(axis.y(v)), r: round1(f * 0.34), fill: colour }));
      });
      if (last >= 0) labels.push({ x: axis.x(last), y: axis.y(line[last]), py: axis.y(line[last]), colour: colour, name: series[k].name });
    }
    spread(labels, nameSize * 1.1, box.top, box.bottom);
    labels.forEach(function (l) {
      var tx = l.x + f * 0.8;
      if (Math.abs(l.y - l.py) > f * 0.3) {
        svg.appendChild(node('line', { x1: round1(l.x + f * 0.35), y1: round1(l.py), x2: round1(tx - f * 0.15), y2: round1(l.y),
          stroke: l.colour, 'stroke-width': 1.5 }));
      }
      svg.appendChild(node('text', { x: round1(tx), y: round1(l.y + nameSize * 0.36), 'font-size': round1(nameSize), 'font-weight': 'bold',
        fill: l.colour }, fitText(l.name, nameSize, o.width - tx - f * 0.2)));
    });
    return svg;
  };

  // A small chart of one figure per period: the line with its points and
  // their values (with many periods, the latest value only). Values that are
  // not numbers are left as gaps; with no value at all the chart says so.
  // The value axis always covers 0, and o.top too when given (100 for a
  // percentage). Options: width, height, font, colour, grid, zero, muted,
  // text, empty, top.
  charts.trend = function (host, labels, values, o) {
    var svg = svgRoot(host, o.width, o.height);
    var names = (Array.isArray(labels) ? labels : []).map(String);
    var list = Array.isArray(values) ? values : [];
    var r = range([list]);
    if (!names.length || !r) {
      describe(svg, o.label, o.empty || '暂无数据');
      return emptyNote(svg, o);
    }
    describe(svg, o.label, valueWords(names, list).join('，') + '。');
    var f = o.font, tickValues = ticks(Math.min(r.lo, 0), Math.max(r.hi, 0, finite(o.top) ? o.top : 0), 3);
    var tickWidth = 0;
    tickValues.forEach(function (v) { tickWidth = Math.max(tickWidth, textWidth(String(v), f)); });
    var box = { left: tickWidth + f * 0.8, right: o.width - f * 1.6, top: f * 1.5, bottom: o.height - f * 2 };
    var axis = frame(svg, box, names, tickValues, o);
    svg.appendChild(node('path', { d: pathData(list, axis.x, axis.y), fill: 'none', stroke: o.colour, 'stroke-width': 2.5,
      'stroke-linejoin': 'round' }));
    var latest = -1;
    list.forEach(function (v, i) { if (finite(v)) latest = i; });
    list.forEach(function (v, i) {
      if (!finite(v)) return;
      svg.appendChild(node('circle', { cx: round1(axis.x(i)), cy: round1(axis.y(v)), r: 3.5, fill: o.colour }));
      if (names.length <= 8 || i === latest) {
        var anchor = names.length < 2 ? 'middle' : i === 0 ? 'start' : i === names.length - 1 ? 'end' : 'middle';
        svg.appendChild(node('text', { x: round1(axis.x(i)), y: round1(axis.y(v) - f * 0.55), 'text-anchor': anchor,
          'font-size': round1(f * 0.95), 'font-weight': 'bold', fill: o.text }, v));
      }
    });
    return svg;
  };

  // The race's figures as a table: one row per company, one column per
  // period, '—' where a company has no figure.
  charts.raceTable = function (race, caption) {
    var periods = (race && Array.isArray(race.periods) ? race.periods : []).map(String);
    var series = race && Array.isArray(race.series) ? race.series : [];
    function cell(tag, text, scope) {
      var el = document.createElement(tag);
      if (scope) el.setAttribute('scope', scope);
      el.textContent = String(text);
      return el;
    }
    var table = document.createElement('table'), head = document.createElement('tr');
    table.appendChild(cell('caption', caption));
    head.appendChild(cell('th', '企业', 'col'));
    periods.forEach(function (p) { head.appendChild(cell('th', p, 'col')); });
    table.appendChild(head);
    series.forEach(function (s) {
      var row = document.createElement('tr'), equity = Array.isArray(s.equity) ? s.equity : [];
      row.appendChild(cell('th', s.name, 'row'));
      periods.forEach(function (p, i) { row.appendChild(cell('td', finite(equity[i]) ? equity[i] : '—')); });
      table.appendChild(row);
    });
    return table;
  };

  return charts;
}());
