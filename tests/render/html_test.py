#!/usr/bin/env python3
"""zt-chart's web page in a real browser (headless Chromium): it loads without console errors,
every person of the chart is in the DOM with its name drawn and the hover text the page's
script attaches (the demo family, and a small family of undated and christened people), and a
screenshot is not blank. Exits 77 (skipped) when Chromium is not installed.

usage: html_test.py ZT_SETUP ZT_CHART DATA_DIR FIXTURES_DIR"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

from chart_markup import check_every_person_named

ZT_SETUP, ZT_CHART, DATA, FIXTURES = sys.argv[1:5]
BROWSER = shutil.which("chromium") or shutil.which("chromium-browser")


def browse(page, tmp, *args):
    """Runs the page in headless Chromium; returns (stdout, console messages)."""
    run = subprocess.run(
        [BROWSER, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--user-data-dir=" + os.path.join(tmp, "profile"), "--enable-logging=stderr", "--v=0",
         "--window-size=1200,900", *args, "file://" + page],
        capture_output=True, timeout=120)
    console = [line for line in run.stderr.decode(errors="replace").splitlines()
               if "CONSOLE" in line or "Uncaught" in line]
    return run.stdout.decode(errors="replace"), console


def png_ink(path):
    """The share of a PNG's bytes (filters left out) that are not white."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    raw, at = b"", 8
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        if kind == b"IDAT":
            raw += data[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(raw)
    stride = len(pixels) // height
    # Filtered bytes are differences, so count rows whose bytes are not all one value.
    busy = sum(1 for y in range(height) if len(set(pixels[y * stride + 1:(y + 1) * stride])) > 1)
    return width, height, busy / height


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.folder = os.path.join(cls.tmp, "family")
        subprocess.run([ZT_SETUP, cls.folder, "--import", os.path.join(DATA, "demo-family.ged")],
                       check=True, capture_output=True)
        cls.page = os.path.join(cls.tmp, "chart.html")
        # The page in full, to be held against the table (a page shows names only by default).
        subprocess.run([ZT_CHART, "--dir", cls.folder, "6", "--living", "full", "-o", cls.page],
                       check=True)
        out = subprocess.run([ZT_CHART, "--dir", cls.folder, "6", "--format", "csv", "-o", "-"],
                             check=True, capture_output=True).stdout.decode()
        cls.rows = [r for r in csv.DictReader(io.StringIO(out)) if r["kind"] != "note"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_the_page_stands_alone(self):
        with open(self.page, encoding="utf-8") as f:
            html = f.read()
        # No network and no other file: nothing is fetched.
        self.assertIsNone(re.search(r"(src|href)\s*=|https?://(?!www\.w3\.org/2000/svg)", html))

    def test_loads_without_console_errors_and_holds_every_person(self):
        dom, console = browse(self.page, self.tmp, "--dump-dom")
        self.assertEqual(console, [])
        persons = [r for r in self.rows if r["kind"] == "person"]
        self.assertTrue(persons)
        for r in persons:
            name = r["name"].replace("&", "&amp;").replace("\"", "&quot;")
            self.assertTrue(f'data-code="{r["code"]}"' in dom, r)
            self.assertTrue(f'data-name="{name}"' in dom, r)
        # The script ran: each life carries the hover text it took from the picture.
        self.assertEqual(dom.count('class="life"'), len(persons))
        self.assertEqual(dom.count("data-hover="), len(self.rows))
        # Dates as stored, with the place.
        self.assertTrue("born 11 JUN 1948, Leiden" in dom, "no hover text for person 6")

    def test_every_person_row_has_its_name_in_the_dom(self):
        folder = os.path.join(self.tmp, "undated")
        subprocess.run([ZT_SETUP, folder, "--import", os.path.join(FIXTURES, "undated.ged")],
                       check=True, capture_output=True)
        page = os.path.join(self.tmp, "undated.html")
        subprocess.run([ZT_CHART, "--dir", folder, "1", "--living", "full", "-o", page],
                       check=True)
        table = json.loads(subprocess.run([ZT_CHART, "--dir", folder, "1", "--format", "json",
                                           "-o", "-"], check=True, capture_output=True).stdout)
        persons = [r for r in table["rows"] if r["kind"] == "person"]
        demo = [r for r in self.rows if r["kind"] == "person"]
        undated = {}
        for path, rows in ((page, persons), (self.page, demo)):
            dom, console = browse(path, self.tmp, "--dump-dom")
            self.assertEqual(console, [])
            lives = check_every_person_named(self, dom, rows).values()
            undated[path] = sorted(g["attrs"]["data-name"] for g in lives
                                   if "no dates" in g["texts"] and g["hover"].endswith("\nno dates"))
        self.assertEqual(undated, {page: ["Ida Berg", "Mia Lind", "Per Berg"], self.page: []})

    def test_a_broken_script_is_seen(self):
        # The console check itself: a page whose script fails must be caught.
        broken = os.path.join(self.tmp, "broken.html")
        with open(self.page, encoding="utf-8") as f:
            html = f.read()
        with open(broken, "w", encoding="utf-8") as f:
            f.write(html.replace("(function () {", "(function () { undefinedCall();", 1))
        _, console = browse(broken, self.tmp, "--dump-dom")
        self.assertTrue(any("undefinedCall" in line for line in console), console)

    def test_screenshot_is_not_blank(self):
        shot = os.path.join(self.tmp, "shot.png")
        browse(self.page, self.tmp, "--screenshot=" + shot, "--hide-scrollbars")
        width, height, busy = png_ink(shot)
        self.assertEqual((width, height), (1200, 900))
        self.assertGreater(busy, 0.3)


if __name__ == "__main__":
    if not BROWSER:
        print("chromium is not installed: skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
