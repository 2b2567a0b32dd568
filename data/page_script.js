// zt-chart's web page: zoom, the strips that stay in view, the details of a row, the search.
// One block, no inline handlers and no eval, so that a policy can name its hash.
(function () {
  'use strict';
  var NS = 'http://www.w3.org/2000/svg';
  var data = JSON.parse(document.getElementById('chart-data').textContent);
  var view = document.getElementById('view');
  var stage = document.getElementById('stage');
  var svg = document.querySelector('#chart > svg');
  var tip = document.getElementById('tip');
  var zoomLabel = document.getElementById('zoom');
  var query = document.getElementById('q');
  var found = document.getElementById('found');
  var W = data.width, H = data.height, left = data.left;
  var strip = data.bodyTop - data.axisTop;
  var user = 1;  // the zoom the page shows; 1 is "100%"
  var z = data.zoom;  // CSS pixels per unit of the picture
  var rows = data.rows;

  // Letters as a search compares them: no case, no accents, ligatures and strokes spelt out.
  var spelt = { 'ß': 'ss', 'æ': 'ae', 'œ': 'oe', 'ø': 'o', 'ł': 'l', 'đ': 'd', 'ð': 'd',
                'þ': 'th', 'ı': 'i', 'ŀ': 'l' };
  function fold(text) {
    return text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/[ßæœøłđðþıŀ]/g, function (c) { return spelt[c]; });
  }

  // The rows of the data are the picture's groups, in the order it draws them.
  var groups = svg.querySelectorAll('g.life, g.event');
  if (groups.length !== rows.length) throw new Error('the picture has ' + groups.length +
                                                    ' rows, its data ' + rows.length);
  rows.forEach(function (row, i) {
    var g = groups[i];
    if (row.code !== null && String(row.code) !== g.getAttribute('data-code')) {
      throw new Error('row ' + i + ' of the data is not the picture\'s');
    }
    row.g = g;
    row.key = fold(row.name);
    // The details box takes the place of the picture's own title, the browser's hover text.
    var title = g.querySelector('title');
    if (title) title.remove();
    g.setAttribute('data-row', i);
    g.setAttribute('tabindex', '0');
    g.setAttribute('role', 'button');
    g.setAttribute('aria-label', row.name + ': ' + row.details.join(' \u00b7 '));
  });

  // The strips: the year axis along the top, the left column (years, names) down the side,
  // each a window onto the one picture, kept in view by the stage's sticky layout.
  svg.id = 'picture';
  function windowOnto(id, y, h) {
    var box = document.createElement('div');
    box.id = id;
    box.className = 'strip';
    // A copy: never read out, and its copies of the bars take no focus.
    box.setAttribute('aria-hidden', 'true');
    box.inert = true;
    var s = document.createElementNS(NS, 'svg');
    var use = document.createElementNS(NS, 'use');
    use.setAttribute('href', '#picture');
    use.setAttribute('width', W);
    use.setAttribute('height', H);
    s.appendChild(use);
    box.appendChild(s);
    return { box: box, svg: s, y: y, h: h };
  }
  var above = document.createElement('div');  // the picture's title, above the axis
  above.className = 'strip-space';
  var axis = windowOnto('axis', data.axisTop, strip);
  var corner = left > 0 ? windowOnto('corner', data.axisTop, strip) : null;
  var names = left > 0 ? windowOnto('names', data.bodyTop, H - data.bodyTop) : null;
  stage.insertBefore(above, stage.firstChild);
  stage.insertBefore(axis.box, above.nextSibling);
  if (corner) axis.box.insertBefore(corner.box, axis.box.firstChild);
  if (names) stage.insertBefore(names.box, axis.box.nextSibling);
  // Where the names begin in the left column: on a narrow window only they stay in view,
  // in at most this share of its width, and the years column scrolls away.
  var namesAt = 0;
  if (left > 0) {
    rows.some(function (row) {
      var texts = row.g.querySelectorAll('text');
      for (var i = 0; i < texts.length; ++i) {
        if (texts[i].textContent === row.g.getAttribute('data-name')) {
          namesAt = Math.max(0, parseFloat(texts[i].getAttribute('x')) - 3);
          return true;
        }
      }
      return false;
    });
  }
  var kept = 0.4;
  var covered = 0;  // CSS px of the view's left side under the names strip

  function size(el, w, h) {
    el.style.width = w + 'px';
    el.style.height = h + 'px';
  }
  function layout() {
    z = data.zoom * user;
    size(stage, W * z, H * z);
    svg.setAttribute('width', W * z);
    svg.setAttribute('height', H * z);
    above.style.height = data.axisTop * z + 'px';
    size(axis.box, W * z, strip * z);
    size(axis.svg, W * z, strip * z);
    axis.svg.setAttribute('viewBox', '0 ' + data.axisTop + ' ' + W + ' ' + strip);
    var room = view.clientWidth * kept;
    var from = left * z > room ? namesAt : 0;
    covered = Math.min((left - from) * z, room);
    [corner, names].forEach(function (s) {
      if (!s) return;
      // The strip starts where its part of the picture is, so that it lies exactly over it
      // until the view scrolls past, and then stays at the left edge.
      s.box.style.marginLeft = from * z + 'px';
      size(s.box, covered, s.h * z);
      size(s.svg, (left - from) * z, s.h * z);
      s.svg.setAttribute('viewBox', from + ' ' + s.y + ' ' + (left - from) + ' ' + s.h);
    });
    // What scrolls a row into view leaves it clear of the strips.
    view.style.scrollPaddingTop = strip * z + 'px';
    view.style.scrollPaddingLeft = covered + 'px';
    zoomLabel.textContent = Math.round(user * 100) + '%';
  }

  // Zoom about a point of the window (clientX, clientY), which stays where it is; the
  // buttons and keys zoom about the middle of the chart's view.
  function zoomAt(to, clientX, clientY) {
    to = Math.min(8, Math.max(0.1, to));
    var r = view.getBoundingClientRect();
    if (clientX === undefined) {
      clientX = r.left + view.clientWidth / 2;
      clientY = r.top + view.clientHeight / 2;
    }
    var px = clientX - r.left, py = clientY - r.top;
    var x = (view.scrollLeft + px) / z, y = (view.scrollTop + py) / z;
    user = to;
    layout();
    view.scrollLeft = x * z - px;
    view.scrollTop = y * z - py;
    placeTip();
  }
  function fit() { zoomAt(view.clientWidth / (W * data.zoom)); }
  document.getElementById('in').addEventListener('click', function () { zoomAt(user * 1.25); });
  document.getElementById('out').addEventListener('click', function () { zoomAt(user / 1.25); });
  document.getElementById('fit').addEventListener('click', fit);
  view.addEventListener('wheel', function (e) {
    if (!e.ctrlKey) return;
    e.preventDefault();
    var notches = e.deltaMode === 0 ? e.deltaY / 100 : e.deltaY / 3;
    zoomAt(user * Math.pow(1.1, -Math.max(-5, Math.min(5, notches))), e.clientX, e.clientY);
  }, { passive: false });

  // The row at a point of the window, or null between rows.
  function rowAt(clientX, clientY, target) {
    var g = target && target.closest ? target.closest('g[data-row]') : null;
    if (g) return rows[Number(g.getAttribute('data-row'))];
    var r = view.getBoundingClientRect();
    var y = (clientY - r.top + view.scrollTop) / z - data.bodyTop;
    var lo = 0, hi = rows.length - 1;
    while (lo <= hi) {  // the rows stand in order of their tops
      var mid = (lo + hi) >> 1;
      if (rows[mid].top > y) hi = mid - 1;
      else if (rows[mid].top + data.rowHeight <= y) lo = mid + 1;
      else return rows[mid];
    }
    return null;
  }
  function inLeftColumn(clientX) {
    return clientX - view.getBoundingClientRect().left < covered;
  }

  // The details box: next to the point it was opened at, flipped and moved so that all of
  // it is inside the window. Open on hover; pinned by a click, a tap or Enter until Esc, a
  // click elsewhere, or another row.
  var shown = null, pinned = false, anchor = null;
  function fill(row) {
    tip.textContent = '';
    var heading = document.createElement('strong');
    heading.textContent = row.name;
    tip.appendChild(heading);
    row.details.forEach(function (line) {
      var div = document.createElement('div');
      div.textContent = line;
      tip.appendChild(div);
    });
  }
  function placeTip() {
    if (!shown || !anchor) return;
    var vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    var margin = 6, gap = 12;
    var box = tip.getBoundingClientRect();
    var x = anchor.x + gap, y = anchor.y + gap;
    if (x + box.width > vw - margin) x = anchor.x - gap - box.width;
    if (y + box.height > vh - margin) y = anchor.y - gap - box.height;
    x = Math.max(margin, Math.min(x, vw - margin - box.width));
    y = Math.max(margin, Math.min(y, vh - margin - box.height));
    tip.style.left = x + 'px';
    tip.style.top = y + 'px';
  }
  function show(row, x, y, pin) {
    if (shown !== row) fill(row);
    if (shown && shown !== row) shown.g.removeAttribute('aria-expanded');
    shown = row;
    pinned = pin;
    anchor = { x: x, y: y };
    tip.classList.toggle('pinned', pin);
    tip.hidden = false;
    if (pin) row.g.setAttribute('aria-expanded', 'true');
    placeTip();
  }
  function hide() {
    if (shown) shown.g.removeAttribute('aria-expanded');
    shown = null;
    pinned = false;
    tip.hidden = true;
  }
  // The point to open a row's details at when it is not pointed at: below its bar, inside
  // the part of the window the chart shows.
  function rowPoint(row) {
    var band = row.g.getBoundingClientRect(), r = view.getBoundingClientRect();
    var x = Math.max(band.left, r.left + covered);
    return { x: Math.min(x, r.right - 20), y: Math.min(band.bottom, r.bottom) };
  }

  view.addEventListener('pointermove', function (e) {
    if (e.pointerType !== 'mouse' || pinned) return;
    var g = e.target.closest ? e.target.closest('g[data-row]') : null;
    var row = g || inLeftColumn(e.clientX) ? rowAt(e.clientX, e.clientY, e.target) : null;
    if (row) show(row, e.clientX, e.clientY, false);
    else if (shown) hide();
  });
  view.addEventListener('pointerleave', function () { if (!pinned) hide(); });
  view.addEventListener('click', function (e) {
    var row = rowAt(e.clientX, e.clientY, e.target);
    if (!row || (pinned && shown === row)) { hide(); return; }
    show(row, e.clientX, e.clientY, true);
  });
  document.addEventListener('click', function (e) {
    if (pinned && !view.contains(e.target) && !tip.contains(e.target)) hide();
  });
  view.addEventListener('keydown', function (e) {
    var g = e.target.closest ? e.target.closest('g[data-row]') : null;
    if (!g || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    var row = rows[Number(g.getAttribute('data-row'))];
    if (pinned && shown === row) { hide(); return; }
    var at = rowPoint(row);
    show(row, at.x, at.y, true);
  });
  view.addEventListener('focusin', function (e) {
    if (shown && e.target !== shown.g) hide();
  });
  // Scrolling takes a hovered box away, and a pinned one with its row once that is out of view.
  function inView(row) {
    var band = row.g.getBoundingClientRect(), r = view.getBoundingClientRect();
    return band.bottom > r.top + strip * z && band.top < r.top + view.clientHeight &&
           band.right > r.left && band.left < r.left + view.clientWidth;
  }
  view.addEventListener('scroll', function () {
    if (!shown) return;
    if (!pinned || !inView(shown)) { hide(); return; }
    anchor = rowPoint(shown);
    placeTip();
  });
  window.addEventListener('resize', function () { layout(); placeTip(); });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape' && shown) {
      var g = shown.g;
      hide();
      if (view.contains(document.activeElement)) g.focus({ preventScroll: true });
      return;
    }
    if (e.target === query || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === '+' || e.key === '=') zoomAt(user * 1.25);
    else if (e.key === '-') zoomAt(user / 1.25);
    else if (e.key === '0') fit();
  });

  // The search: every word typed is in the name, as folded. Typing finds the first match;
  // Enter goes on to the next (Shift+Enter back).
  var matches = [], current = -1;
  function bringIntoView(row) {
    var y = (data.bodyTop + row.top + data.rowHeight / 2) * z;
    view.scrollTop = y - (view.clientHeight + strip * z) / 2;
    var x0 = Infinity;
    row.g.querySelectorAll('rect, line, circle, polygon').forEach(function (shape) {
      x0 = Math.min(x0, shape.getBBox().x);
    });
    if (x0 === Infinity) x0 = row.g.getBBox().x;
    var seen = view.scrollLeft + covered, room = view.clientWidth - covered;
    if (x0 * z < seen || x0 * z > seen + room - 40) {
      view.scrollLeft = x0 * z - covered - Math.min(60, room / 4);
    }
  }
  function goTo(i) {
    if (current >= 0) matches[current].g.classList.remove('current');
    current = (i + matches.length) % matches.length;
    var row = matches[current];
    row.g.classList.add('current');
    found.textContent = (current + 1) + ' of ' + matches.length;
    bringIntoView(row);
  }
  function search() {
    hide();
    matches.forEach(function (row) { row.g.classList.remove('match', 'current'); });
    matches = [];
    current = -1;
    var words = fold(query.value).split(/\s+/).filter(Boolean);
    if (!words.length) { found.textContent = ''; return; }
    matches = rows.filter(function (row) {
      return words.every(function (w) { return row.key.indexOf(w) >= 0; });
    });
    matches.forEach(function (row) { row.g.classList.add('match'); });
    if (matches.length) goTo(0);
    else found.textContent = 'no one found';
  }
  query.addEventListener('input', search);
  document.getElementById('find').addEventListener('submit', function (e) {
    e.preventDefault();
    if (matches.length) goTo(current + 1);
  });
  query.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && e.shiftKey && matches.length) {
      e.preventDefault();
      goTo(current - 1);
    } else if (e.key === 'Escape' && query.value) {
      query.value = '';
      search();
    }
  });

  // On paper the picture takes the paper's width: a picture wider than a portrait sheet
  // holds at its own size is printed across the sheet, where its names come out larger.
  // (Through the style sheet's object: a policy that names the sheet's hash allows that.)
  if (W > 540) {
    var sheet = document.styleSheets[0];
    sheet.insertRule('@page { size: landscape; }', sheet.cssRules.length);
  }

  layout();
  // The page's own heading names the chart: the view opens at the year axis, the picture's
  // title just above it.
  view.scrollTop = data.axisTop * z;
})();
