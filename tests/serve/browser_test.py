#!/usr/bin/env python3
"""zt-chart --serve in headless Chromium over the DevTools protocol, as a new user goes: search a
name and open the chart, click a bar and open that person's details, click a parent to chart
them (the URL says who), Back to the first chart, switch the selection where the chart options
have more than ancestors, Tab to a bar and press Enter, download the PDF; no page reports an
error (the policy refusing a script or style counts). Exits 77 (skipped) without Chromium.

usage: browser_test.py ZT_SETUP ZT_CHART DATA_DIR
With ZT_SCREENSHOTS=DIR the pages' screenshots are kept in DIR."""
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import parse_qs, urlparse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from cdp import BROWSER, Browser  # noqa: E402
from serving import Server  # noqa: E402

ZT_SETUP, ZT_CHART, DATA = sys.argv[1:4]
SHOTS = os.environ.get("ZT_SCREENSHOTS")


class InTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="zt-serve-browser-")
        cls.folder = os.path.join(cls.tmp.name, "family")
        subprocess.run([ZT_SETUP, cls.folder, "--quiet", "--import",
                        os.path.join(DATA, "demo-family.ged")],
                       check=True, capture_output=True, timeout=120)
        cls.server = Server(ZT_CHART, cls.folder)
        cls.browser = Browser(timeout=30)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        status, err = cls.server.stop()
        cls.tmp.cleanup()
        assert status == 0, f"the server ended with {status}: {err}"

    def url(self):
        return self.browser.js("location.pathname + location.search")

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.browser.screenshot(os.path.join(SHOTS, name + ".png"))

    def follow(self, selector):
        """Clicks the element as a mouse would and waits for the page it leads to."""
        b = self.browser
        box = b.js(f"(function () {{ var e = document.querySelector({selector!r});"
                   "e.scrollIntoView({block: 'center'});"
                   "var r = e.getBoundingClientRect();"
                   "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        b.events = [e for e in b.events if e["method"] != "Page.loadEventFired"]
        b.click(*box)
        b.wait_for("Page.loadEventFired")

    def back(self):
        b = self.browser
        b.events = [e for e in b.events if e["method"] != "Page.loadEventFired"]
        b.js("history.back()")
        b.wait_for("Page.loadEventFired")

    def test_a_new_users_way_through(self):
        b = self.browser
        b.open(self.server.url, 1280, 900)
        self.shot("start")
        b.js("document.getElementById('q').focus()")
        b.type("M\u00fcller")
        b.events = [e for e in b.events if e["method"] != "Page.loadEventFired"]
        b.key("Enter")
        b.wait_for("Page.loadEventFired")
        self.assertEqual(self.url(), "/search?q=M%C3%BCller")
        self.shot("search")
        names = b.js("[...document.querySelectorAll('.zt-found li > a:first-child')]"
                     ".map(a => a.textContent)")
        self.assertIn("Anna M\u00fcller", names)
        anna = names.index("Anna M\u00fcller") + 1
        self.follow(f".zt-found li:nth-child({anna}) a.zt-chart")
        first = self.url()
        self.assertEqual(parse_qs(urlparse(first).query)["person"], ["112"])
        self.assertIn("Anna M\u00fcller", b.js("document.title"))
        self.assertGreater(b.js("document.querySelectorAll('g[data-row]').length"), 3)
        self.shot("chart")

        # A click on a bar names that person, with a link to their details.
        anna_row = "g[data-row][data-code='112']"
        b.js(f"document.querySelector({anna_row!r}).scrollIntoView({{block: 'center'}})")
        box = b.js(f"(function () {{ var r = document.querySelector({anna_row!r})"
                   ".querySelector('rect, circle, polygon, line, path').getBoundingClientRect();"
                   "return [r.left + Math.min(r.width, 6) / 2, r.top + r.height / 2]; })()")
        b.click(*box)
        self.assertEqual(b.js("document.getElementById('zt-person-details').textContent"),
                         "Anna M\u00fcller")
        self.shot("chart-clicked")
        self.follow("#zt-person-details")
        self.assertEqual(self.url(), "/person?code=112")
        self.assertEqual(b.js("document.querySelector('h1').textContent"), "Anna M\u00fcller")
        self.shot("person")

        # Three generations up, by the parents' chart links and their details.
        for generation in range(3):
            father = b.js("document.querySelector('h2 + ul li a').textContent")
            self.follow("h2 + ul li a")
            self.assertEqual(b.js("document.querySelector('h1').textContent"), father)
        code = parse_qs(urlparse(self.url()).query)["code"][0]
        self.follow("h2 + ul li a.zt-chart" if False else ".zt-charts a")
        self.assertEqual(parse_qs(urlparse(self.url()).query)["person"], [code])
        self.shot("chart-great-grandfather")
        for _ in range(5):
            self.back()
        self.assertEqual(self.url(), first)

        # The selections the chart options have, each a link with the same person.
        selections = b.js("[...document.querySelectorAll('[data-selection]')]"
                          ".map(a => a.dataset.selection)")
        self.assertIn("ancestors", selections)
        if "descendants" in selections:
            self.follow("[data-selection=descendants]")
            query = parse_qs(urlparse(self.url()).query, keep_blank_values=True)
            self.assertIn("descendants", query)
            self.assertEqual(query["person"], ["112"])
            self.assertIn("Descendants", b.js("document.title"))
            self.shot("descendants")
            self.back()

        # The keyboard: Tab until a person's bar has the focus, Enter names them.
        for _ in range(80):
            b.key("Tab")
            code = b.js("(function () { var e = document.activeElement;"
                        "var g = e && e.closest ? e.closest('g[data-row]') : null;"
                        "return g ? g.getAttribute('data-code') : null; })()")
            if code:
                break
        else:
            self.fail("no person's bar took the focus")
        b.key("Enter")
        self.assertFalse(b.js("document.getElementById('zt-person').hidden"))
        self.assertEqual(b.js("document.getElementById('zt-person-details').href"),
                         f"{self.server.url}person?code={code}")
        self.shot("chart-keyboard")

        # The PDF of the view, as the download link gives it.
        downloads = os.path.join(self.tmp.name, "downloads")
        os.makedirs(downloads)
        b.call("Page.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        box = b.js("(function () { var a = document.querySelector('[data-format=pdf]');"
                   "var r = a.getBoundingClientRect();"
                   "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        b.click(*box)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            done = glob.glob(os.path.join(downloads, "*.pdf"))
            if done and not glob.glob(os.path.join(downloads, "*.crdownload")):
                break
            time.sleep(0.2)
        self.assertEqual([os.path.basename(p) for p in done], ["chart-112.pdf"])
        with open(done[0], "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        text = subprocess.run(["pdftotext", done[0], "-"], capture_output=True, text=True,
                              timeout=60).stdout
        self.assertIn("M\u00fcller", text)
        self.assertEqual(b.errors(), [])


if __name__ == "__main__":
    if not BROWSER:
        print("no Chromium: skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
