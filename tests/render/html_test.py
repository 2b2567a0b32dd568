#!/usr/bin/env python3
"""zt-chart's web page in headless Chromium, driven over the DevTools protocol as a reader uses
it: with the mouse (hover each bar; Ctrl+wheel), a finger on a phone (tap each bar), the keyboard
(Tab to every bar, Enter, Esc) and the search box, and printed to PDF. Checked: the details box
of every bar is all inside the window; the point under the cursor stays under it while zooming;
the year axis and the left column stay in view; names and years reach their sizes at 100 %; the
details speak in words; the printout has the chart and none of the controls; the page stands
alone and runs under a policy that allows only its own script and style sheet by their hashes.
Exits 77 (skipped) when Chromium is not installed.

usage: html_test.py ZT_SETUP ZT_CHART DATA_DIR FIXTURES_DIR
With ZT_SCREENSHOTS=DIR the screenshots at 1400x1000 and 390x844 are kept in DIR."""
import base64
import csv
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest

from cdp import BROWSER, Browser
from chart_markup import Lives

ZT_SETUP, ZT_CHART, DATA, FIXTURES = sys.argv[1:5]
DESKTOP = (1400, 1000)
PHONE = (390, 844)
# What the page's controls say: none of it may be on paper.
CONTROL_TEXTS = ["Find a person", "Zoom", "Fit", "100%", "\u2212"]

# Page helpers, in the page: the view's visible part clear of the strips, a row's group and
# the first of its shapes (the bar, or its single mark).
HELPERS = r"""
window.zt = {
  view: function () {
    var v = document.getElementById('view'), r = v.getBoundingClientRect();
    var axis = document.getElementById('axis').getBoundingClientRect();
    var names = document.getElementById('names');
    var left = names ? names.getBoundingClientRect().right : r.left;
    return { left: Math.max(left, r.left), top: axis.bottom,
             right: r.left + v.clientWidth, bottom: r.top + v.clientHeight };
  },
  group: function (i) { return document.querySelector('g[data-row="' + i + '"]'); },
  shape: function (i) {
    return zt.group(i).querySelector('rect, circle, polygon, line');
  },
  // Scrolls the view so that row i's shape stands at a corner of the visible part, and gives
  // a point on it.
  aim: function (i, corner) {
    var v = document.getElementById('view'), s = zt.shape(i);
    for (var k = 0; k < 2; ++k) {
      var r = s.getBoundingClientRect(), a = zt.view();
      var cx = Math.min(r.width, 8) / 2, cy = Math.min(r.height, 8) / 2;
      if (corner === 'end') {
        v.scrollLeft += r.right - cx - (a.right - 10);
        v.scrollTop += r.bottom - cy - (a.bottom - 10);
      } else {
        v.scrollLeft += r.left + cx - (a.left + 10);
        v.scrollTop += r.top + cy - (a.top + 10);
      }
    }
    var r = s.getBoundingClientRect(), a = zt.view();
    var x0 = Math.max(r.left, a.left), x1 = Math.min(r.right, a.right);
    var y0 = Math.max(r.top, a.top), y1 = Math.min(r.bottom, a.bottom);
    var at = { x: (x0 + x1) / 2, y: (y0 + y1) / 2, seen: x1 >= x0 && y1 >= y0 };
    return zt.settled().then(function () { return at; });
  },
  // After the page has seen its scrolling and the input given it: scroll events and moves of
  // the mouse are handed to the page with the next frame, a tap's click after its touch.
  settled: function () {
    return new Promise(function (done) {
      requestAnimationFrame(function () { requestAnimationFrame(done); });
    });
  },
  // The details box once it is open (or closed), given up after many frames.
  until: function (open) {
    return new Promise(function (done) {
      var frames = 0;
      (function look() {
        if (document.getElementById('tip').hidden !== open || ++frames > 120) done(zt.tip());
        else requestAnimationFrame(look);
      })();
    });
  },
  tip: function () {
    var t = document.getElementById('tip'), r = t.getBoundingClientRect();
    return { hidden: t.hidden, text: t.innerText, left: r.left, top: r.top, right: r.right,
             bottom: r.bottom, width: document.documentElement.clientWidth,
             height: document.documentElement.clientHeight,
             pinned: t.classList.contains('pinned') };
  },
  rows: function () {
    return Array.prototype.map.call(document.querySelectorAll('g[data-row]'), function (g) {
      return { row: Number(g.getAttribute('data-row')), name: g.getAttribute('data-name'),
               label: g.getAttribute('aria-label'), code: g.getAttribute('data-code') };
    });
  },
  // A point of the picture (its own units) where the window shows it.
  onScreen: function (ux, uy) {
    var m = document.getElementById('picture').getScreenCTM();
    return { x: m.a * ux + m.e, y: m.d * uy + m.f };
  },
  inPicture: function (x, y) {
    var m = document.getElementById('picture').getScreenCTM().inverse();
    return { x: m.a * x + m.e, y: m.d * y + m.f };
  }
};
true
"""


def fold(text):
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text if not unicodedata.combining(c)).lower()


def run(*args):
    return subprocess.run(args, check=True, capture_output=True)


def table(folder, *args):
    """The chart's rows as its CSV lists them (not its closing notes)."""
    out = run(ZT_CHART, "--dir", folder, *args, "--format", "csv", "-o", "-").stdout.decode()
    return [r for r in csv.DictReader(io.StringIO(out)) if r["kind"] != "note"]


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.folder = os.path.join(cls.tmp, "family")
        run(ZT_SETUP, cls.folder, "--import", os.path.join(DATA, "demo-family.ged"))
        cls.pages = {}
        cls.tables = {}
        # The whole demo family; a small chart of it in both name styles, without events.
        for name, args in (("all", ["1"]), ("line", ["6", "--no-events"]),
                           ("left", ["6", "--no-events", "--style", "left"])):
            path = os.path.join(cls.tmp, name + ".html")
            run(ZT_CHART, "--dir", cls.folder, *args, "--living", "full", "-o", path)
            cls.pages[name] = path
            cls.tables[name] = table(cls.folder, *args)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def open(self, name, size=DESKTOP, mobile=False):
        b = self.browser
        b.events.clear()
        b.open("file://" + self.pages.get(name, name), *size, mobile=mobile)
        b.js(HELPERS)
        return b

    def assertNoErrors(self):
        self.assertEqual(self.browser.errors(), [])

    def assertTipInside(self, tip, what):
        self.assertFalse(tip["hidden"], what)
        self.assertGreaterEqual(tip["left"], 0, (what, tip))
        self.assertGreaterEqual(tip["top"], 0, (what, tip))
        self.assertLessEqual(tip["right"], tip["width"], (what, tip))
        self.assertLessEqual(tip["bottom"], tip["height"], (what, tip))

    # The file.

    def test_the_page_stands_alone_with_one_script_and_no_handlers(self):
        with open(self.pages["all"], encoding="utf-8") as f:
            html = f.read()
        # Nothing is fetched: no other file, no network.
        self.assertIsNone(re.search(r"(src|href)\s*=|https?://(?!www\.w3\.org/2000/svg)", html))
        # One script block that runs, besides the data; no handler attributes; no eval.
        scripts = re.findall(r"<script([^>]*)>", html)
        self.assertEqual(scripts, [' type="application/json" id="chart-data"', ""])
        self.assertIsNone(re.search(r"\son[a-z]+\s*=", html))
        self.assertIsNone(re.search(r"\beval\(|new Function|javascript:", html))
        self.assertIsNone(re.search(r"<[a-z]+[^>]*\sstyle=", html))

    def test_runs_under_a_policy_that_names_its_script_and_style_by_hash(self):
        with open(self.pages["line"], encoding="utf-8") as f:
            html = f.read()

        def digest(pattern):
            block = re.search(pattern, html, re.S).group(1)
            return "'sha256-" + base64.b64encode(hashlib.sha256(block.encode()).digest()).decode() + "'"

        script = digest(r"<script>(.*?)</script>")
        style = digest(r"<style>(.*?)</style>")
        results = {}
        for name, script_hash in (("right", script), ("wrong", "'sha256-" + "A" * 43 + "='")):
            policy = (f"default-src 'none'; script-src {script_hash}; style-src {style}")
            page = os.path.join(self.tmp, f"policy-{name}.html")
            with open(page, "w", encoding="utf-8") as f:
                f.write(html.replace("<head>\n", "<head>\n<meta http-equiv=\"Content-Security-"
                                     f"Policy\" content=\"{policy}\">\n", 1))
            b = self.open(page)
            results[name] = (b.js("document.querySelectorAll('g[tabindex]').length"),
                             b.js("getComputedStyle(document.getElementById('tip')).position"),
                             bool(b.errors()))
        groups = len(self.tables["line"])
        # With its hashes the page runs whole and nothing is refused; with a wrong one the
        # script is refused and the browser says so (so the first check can fail).
        self.assertEqual(results, {"right": (groups, "fixed", False),
                                   "wrong": (0, "fixed", True)})

    # What the page shows.

    def test_every_row_is_a_bar_with_its_details_in_words(self):
        for name in ("all", "line"):
            b = self.open(name)
            self.assertNoErrors()
            got = b.js("zt.rows()")
            rows = self.tables[name]
            self.assertEqual(len(got), len(rows))
            by_number = {r["number"]: r for r in rows if r["kind"] == "person"}
            # The picture's top row is the chart's last.
            for g, r in zip(got, reversed(rows)):
                self.assertTrue(g["label"].startswith(r["name"] + ": "), (g, r))
                self.assertNotIn("code", g["label"])
                if r["kind"] != "person":
                    continue
                self.assertEqual(g["code"], r["code"])
                n = int(r["number"])
                self.assertIn(f"Ahnentafel {n}", g["label"])
                child = by_number.get(str(n // 2))
                if n > 1 and child:
                    role = "father" if n % 2 == 0 else "mother"
                    self.assertIn(f"{role} of {child['name']}", g["label"])
                birth = r["birth"]
                if birth.startswith("chr. "):
                    self.assertIn("christened " + birth[5:], g["label"])
                elif birth:
                    self.assertIn("born " + birth, g["label"])
                if r["death"]:
                    self.assertIn("died " + r["death"], g["label"])
        labels = {g["code"]: g["label"] for g in self.open("line").js("zt.rows()")}
        self.assertEqual(labels["14"].split(" \u00b7 ")[:2],
                         ["Ingrid de la Croix: Ahnentafel 5", "mother of Patrick van der Berg"])
        self.assertIn(" \u00b7 born 11 JUN 1948 in Leiden, ", labels["6"])

    def test_every_person_of_an_undated_family_is_named(self):
        folder = os.path.join(self.tmp, "undated")
        run(ZT_SETUP, folder, "--import", os.path.join(FIXTURES, "undated.ged"))
        page = os.path.join(self.tmp, "undated.html")
        run(ZT_CHART, "--dir", folder, "1", "--living", "full", "-o", page)
        persons = [r for r in table(folder, "1") if r["kind"] == "person"]
        b = self.open(page)
        self.assertNoErrors()
        dom = b.js("document.documentElement.outerHTML")
        lives = Lives(dom).groups
        self.assertEqual([g["attrs"]["data-code"] for g in lives],
                         [r["code"] for r in reversed(persons)])
        undated = []
        for g, r in zip(lives, reversed(persons)):
            self.assertIn(r["name"], g["texts"])
            self.assertTrue(g["attrs"]["aria-label"].startswith(r["name"] + ": "))
            if "no dates" in g["texts"] and g["attrs"]["aria-label"].endswith("no dates known"):
                undated.append(r["name"])
        self.assertEqual(sorted(undated), ["Ida Berg", "Mia Lind", "Per Berg"])

    def test_a_broken_script_is_seen(self):
        # The error check itself: a page whose script fails must be caught.
        with open(self.pages["line"], encoding="utf-8") as f:
            html = f.read()
        broken = os.path.join(self.tmp, "broken.html")
        with open(broken, "w", encoding="utf-8") as f:
            f.write(html.replace("'use strict';", "'use strict'; undefinedCall();", 1))
        self.open(broken)
        self.assertTrue(any("undefinedCall" in e for e in self.browser.errors()))

    def test_names_and_years_reach_their_sizes_at_100_percent(self):
        b = self.open("left")
        self.assertEqual(b.js("document.getElementById('zoom').textContent"), "100%")
        sizes = b.js(r"""(function () {
          var px = function (t) { return parseFloat(t.getAttribute('font-size')) *
                                         t.getScreenCTM().a; };
          var out = { names: [], years: [], axis: [] };
          document.querySelectorAll('#picture g[data-row] text').forEach(function (t) {
            var g = t.closest('g');
            if (t.textContent === g.getAttribute('data-name')) out.names.push(px(t));
            // The years column keeps the stored words: "abt 1747 \u2013 bef 1806", "1869".
            else if (/\b\d{3,4}\b/.test(t.textContent)) out.years.push(px(t));
          });
          document.querySelectorAll('#picture g.scale text').forEach(function (t) {
            out.axis.push(px(t));
          });
          return out;
        })()""")
        persons = [r for r in self.tables["left"] if r["kind"] == "person"]
        self.assertEqual(len(sizes["names"]), len(persons))
        self.assertGreater(len(sizes["years"]), len(persons) / 2)
        self.assertGreaterEqual(min(sizes["names"]), 12)
        self.assertGreaterEqual(min(sizes["years"]), 11)
        self.assertGreaterEqual(min(sizes["axis"]), 11)

    def test_the_year_axis_and_the_names_stay_in_view(self):
        b = self.open("left")
        for x, y in ((0, 0), (0.5, 0.5), (1, 1), (1, 0), (0, 1)):
            at = b.js(f"""(function () {{
              var v = document.getElementById('view');
              v.scrollLeft = (v.scrollWidth - v.clientWidth) * {x};
              v.scrollTop = (v.scrollHeight - v.clientHeight) * {y};
              var r = v.getBoundingClientRect();
              var a = document.getElementById('axis').getBoundingClientRect();
              var n = document.getElementById('names').getBoundingClientRect();
              var c = document.getElementById('corner').getBoundingClientRect();
              var title = document.querySelector('#picture > title');
              return {{ scrolled: [v.scrollLeft, v.scrollTop], axisTop: a.top - r.top,
                       namesLeft: n.left - r.left, axisHeight: a.height, namesWidth: n.width,
                       corner: [c.left - n.left, c.top - a.top, c.width - n.width],
                       namesDown: n.top <= Math.max(a.bottom, r.top + a.height) &&
                                  n.bottom >= r.top + v.clientHeight - 1 }};
            }})()""")
            if y:
                self.assertGreater(at["scrolled"][1], 0)
                self.assertAlmostEqual(at["axisTop"], 0, delta=1, msg=at)
            if x:
                self.assertGreater(at["scrolled"][0], 0)
            self.assertAlmostEqual(at["namesLeft"], 0, delta=1, msg=at)
            self.assertTrue(at["namesDown"], at)  # the whole height of the view
            # Where the two meet, the corner covers the axis above the names.
            self.assertEqual([round(v) for v in at["corner"]], [0, 0, 0], at)
            self.assertGreater(at["axisHeight"], 20)
            self.assertGreater(at["namesWidth"], 100)

    def test_on_a_phone_the_names_stay_in_view_and_leave_room_for_the_bars(self):
        b = self.open("left", PHONE, mobile=True)
        at = b.js("""(function () {
          var v = document.getElementById('view');
          v.scrollLeft = v.scrollWidth;
          var r = v.getBoundingClientRect();
          var n = document.getElementById('names').getBoundingClientRect();
          return { left: n.left - r.left, share: n.width / v.clientWidth, scrolled: v.scrollLeft };
        })()""")
        self.assertGreater(at["scrolled"], 0)
        self.assertAlmostEqual(at["left"], 0, delta=1)
        self.assertGreater(at["share"], 0.2)
        self.assertLessEqual(at["share"], 0.41)

    # The details box.

    def test_hovering_each_bar_opens_its_details_inside_the_window(self):
        b = self.open("line")
        names = {g["row"]: g["name"] for g in b.js("zt.rows()")}
        for i, name in names.items():
            corner = "end" if i % 2 == 0 else "start"
            at = b.js(f"zt.aim({i}, '{corner}')")
            self.assertTrue(at["seen"], (i, at))
            b.hover(at["x"], at["y"])
            tip = b.js("zt.until(true)")
            self.assertTipInside(tip, (i, corner))
            self.assertEqual(tip["text"].split("\n")[0], name)
            self.assertFalse(tip["pinned"])
        b.hover(5, 5)  # over the page's header
        self.assertTrue(b.js("zt.until(false)")["hidden"])
        self.assertNoErrors()

    def test_tapping_each_bar_on_a_phone_opens_its_details_and_esc_closes_them(self):
        b = self.open("line", PHONE, mobile=True)
        self.assertEqual(b.js("document.documentElement.clientWidth"), PHONE[0])
        names = {g["row"]: g["name"] for g in b.js("zt.rows()")}
        for i, name in names.items():
            corner = "end" if i % 2 == 0 else "start"
            at = b.js(f"zt.aim({i}, '{corner}')")
            b.tap(at["x"], at["y"])
            tip = b.js("zt.until(true)")
            self.assertTipInside(tip, (i, corner))
            self.assertEqual(tip["text"].split("\n")[0], name)
            self.assertTrue(tip["pinned"])
            b.key("Escape")
            self.assertTrue(b.js("zt.until(false)")["hidden"], i)
        self.assertNoErrors()

    # Zoom, keys, search, paper.

    def test_zooming_keeps_the_point_under_the_cursor(self):
        b = self.open("all")
        rows = b.js("zt.rows()")
        for i in (len(rows) // 3, len(rows) // 2):
            # The bar a little inside the view, away from its edges.
            b.js(f"zt.aim({i}, 'start'); var v = document.getElementById('view'); "
                 "v.scrollLeft -= 300; v.scrollTop -= 200")
            at = b.js(f"(function () {{ var r = zt.shape({i}).getBoundingClientRect(); "
                      "return { x: r.left + Math.min(r.width, 30) / 2, y: r.top + r.height / 2 }; "
                      "})()")
            point = b.js(f"zt.inPicture({at['x']}, {at['y']})")
            labels = []
            for delta in (-100, -100, -300, 100):
                b.ctrl_wheel(at["x"], at["y"], delta)
                b.js("zt.settled()")
                now = b.js(f"zt.onScreen({point['x']}, {point['y']})")
                self.assertAlmostEqual(now["x"], at["x"], delta=1.5, msg=(i, delta))
                self.assertAlmostEqual(now["y"], at["y"], delta=1.5, msg=(i, delta))
                labels.append(b.js("document.getElementById('zoom').textContent"))
            self.assertEqual(len(set(labels)), 4, labels)
            self.assertTrue(b.js(f"document.elementFromPoint({at['x']}, {at['y']})"
                                 f".closest('g[data-row]') === zt.group({i})"))
        self.assertNoErrors()

    def test_tab_reaches_every_bar_in_order_and_enter_opens_its_details(self):
        b = self.open("left")
        count = len(self.tables["left"])
        for _ in range(8):  # past the search box and the zoom buttons
            b.key("Tab")
            if b.js("document.activeElement.hasAttribute('data-row')"):
                break
        reached = []
        for step in range(count):
            state = b.js("""(function () {
              var g = document.activeElement, r = g.getBoundingClientRect(), a = zt.view();
              return { row: Number(g.getAttribute('data-row')), role: g.getAttribute('role'),
                       seen: r.bottom > a.top && r.top < a.bottom && r.right > a.left &&
                             r.left < a.right };
            })()""")
            self.assertEqual(state["role"], "button")
            self.assertTrue(state["seen"], state)
            reached.append(state["row"])
            if step in (0, count // 2, count - 1):
                b.key("Enter")
                tip = b.js("zt.until(true)")
                self.assertTipInside(tip, step)
                self.assertTrue(tip["pinned"])
                self.assertEqual(tip["text"].split("\n")[0],
                                 b.js("document.activeElement.getAttribute('data-name')"))
                self.assertEqual(b.js("document.activeElement.getAttribute('aria-expanded')"),
                                 "true")
                b.key("Escape")
                self.assertTrue(b.js("zt.until(false)")["hidden"])
                self.assertTrue(b.js("document.activeElement.hasAttribute('data-row')"))
            if step < count - 1:
                b.key("Tab")
        self.assertEqual(reached, list(range(count)))
        self.assertNoErrors()

    def test_the_search_finds_people_with_case_and_accents_folded(self):
        b = self.open("all")
        names = [r["name"] for r in reversed(self.tables["all"])]
        for typed in ("zoe berg", "EMILE", "schafer", "Björn", "o'brien maria", "nobody here"):
            b.js("var q = document.getElementById('q'); q.value = ''; q.focus()")
            b.type(typed)
            words = fold(typed).split()
            expected = [n for n in names if all(w in fold(n) for w in words)]
            state = b.js("""(function () {
              var matches = document.querySelectorAll('g.match'), current = document.querySelector('g.current');
              var a = zt.view(), r = current && current.getBoundingClientRect();
              return { matches: Array.prototype.map.call(matches, function (g) {
                         return g.getAttribute('data-name'); }),
                       current: current && current.getAttribute('data-name'),
                       seen: !!r && r.top >= a.top - 1 && r.bottom <= a.bottom + 1,
                       found: document.getElementById('found').textContent };
            })()""")
            self.assertEqual(state["matches"], expected, typed)
            if not expected:
                self.assertEqual(state["found"], "no one found")
                continue
            self.assertEqual((state["current"], state["found"]),
                             (expected[0], f"1 of {len(expected)}"), typed)
            self.assertTrue(state["seen"], (typed, state))
            if len(expected) > 1:
                b.key("Enter")
                self.assertEqual(b.js("document.querySelector('g.current')"
                                      ".getAttribute('data-name')"), expected[1])
                self.assertEqual(b.js("document.getElementById('found').textContent"),
                                 f"2 of {len(expected)}")
        self.assertNoErrors()

    def test_the_printout_has_the_chart_and_no_controls(self):
        b = self.open("all")
        b.js("document.getElementById('in').click()")  # zoomed on the screen: no matter
        legend = b.js("Array.prototype.map.call(document.querySelectorAll("
                      "'#picture .legend text'), function (t) { return t.textContent; })")
        ticks = b.js("Array.prototype.map.call(document.querySelectorAll("
                     "'#picture g.scale text'), function (t) { return t.textContent; })")
        pdf = os.path.join(self.tmp, "print.pdf")
        b.pdf(pdf)
        def pdftotext(*pages):
            return subprocess.run(["pdftotext", "-enc", "UTF-8", *pages, pdf, "-"], check=True,
                                  capture_output=True, timeout=60).stdout.decode()

        text = pdftotext()
        # The chart begins on the first sheet, and the sheets lie across (the chart is wide).
        self.assertIn("Ancestors of " + self.tables["all"][0]["name"], pdftotext("-l", "1"))
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True,
                              timeout=60).stdout.decode()
        width, height = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info).groups())
        self.assertGreater(width, height)
        for control in CONTROL_TEXTS:
            self.assertNotIn(control, text)
        # The chart fills the paper's width and is all there: the last year of the scale,
        # every name, and whatever the picture's legend says.
        flat = " ".join(text.split())
        self.assertIn(ticks[-1], flat)
        for r in self.tables["all"]:
            self.assertIn(r["name"], flat)
        for word in legend:
            self.assertIn(word, flat)

    def test_screenshots_are_not_blank(self):
        keep = os.environ.get("ZT_SCREENSHOTS")
        for size, mobile in ((DESKTOP, False), (PHONE, True)):
            b = self.open("all", size, mobile)
            shot = os.path.join(keep or self.tmp, f"page-{size[0]}x{size[1]}.png")
            b.screenshot(shot)
            with open(shot, "rb") as f:
                head = f.read(24)
            self.assertEqual((int.from_bytes(head[16:20], "big"),
                              int.from_bytes(head[20:24], "big")), size)
            # The chart is drawn in the window: rows' texts stand in the view.
            self.assertGreater(b.js("""(function () {
              var a = document.getElementById('view').getBoundingClientRect(), n = 0;
              document.querySelectorAll('#picture g[data-row] text').forEach(function (s) {
                var r = s.getBoundingClientRect();
                if (r.right > a.left && r.left < a.right && r.bottom > a.top && r.top < a.bottom) n++;
              });
              return n; })()"""), 10)


if __name__ == "__main__":
    if not BROWSER:
        print("chromium is not installed: skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
