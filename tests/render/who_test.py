#!/usr/bin/env python3
"""Who is on zt-chart's charts and how the living are shown, run as a user runs it, over a small
family (tests/fixtures/chart/who.ged: a man married twice, a marriage of cousins, two living
women and a living man of whom nothing is known).

Every privacy mode in every format that can be read as bytes: with names, initials or hide, no
living person's birth date, birth year or place is in any byte of the html, svg, csv, json or
txt, nor in the text of the pdf; initials keep the surname only, hide says how many it left
out. Without --living a web page and an svg show names only, every other format in full.

usage: who_test.py ZT_SETUP ZT_CHART FIXTURES_DIR"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

ZT_SETUP, ZT_CHART, FIXTURES = sys.argv[1:4]

# What the file says of the living: Lena's and Pia's births and places, and where Lena lives.
LIVING_FACTS = ["17 SEP 1963", "1963", "Tallinnmoor", "Quellenhof", "3 MAR 1991", "1991",
                "Wiesengrund"]
TEXT_FORMATS = ["html", "svg", "csv", "json", "txt"]
# Each selection with the living on it: the descendants, and the ancestors of a living woman.
SELECTIONS = [["--descendants", "/I1"], ["/I15"], ["--family", "/I12"],
              ["--people", "/I12,/I15,/I1"]]


class Who(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.tmp.name, "family")
        subprocess.run([ZT_SETUP, cls.folder, "--import", os.path.join(FIXTURES, "who.ged")],
                       check=True, capture_output=True, timeout=120)

    def chart(self, *args, out="-"):
        run = subprocess.run([ZT_CHART, "--dir", self.folder, "--no-events", *args, "-o", out],
                             capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        return run

    def test_no_format_shows_the_living_unless_asked(self):
        for selection in SELECTIONS:
            for mode in ["names", "initials", "hide"]:
                for fmt in TEXT_FORMATS:
                    with self.subTest(selection=selection, mode=mode, format=fmt):
                        out = self.chart(*selection, "--living", mode, "--mark-year", "2000",
                                         "--numbers", "--format", fmt).stdout.decode()
                        for fact in LIVING_FACTS:
                            self.assertNotIn(fact, out)
                        if mode == "initials":
                            self.assertNotIn("Lena", out)
                            self.assertIn("L. Root", out)
                        if mode == "hide":
                            self.assertNotIn("Lena", out)
                            self.assertNotIn("Otto", out)
                        if fmt != "txt":
                            self.assertIn("living" if mode != "hide" else "not shown", out)
                with self.subTest(selection=selection, mode=mode, format="pdf"):
                    pdf = os.path.join(self.tmp.name, "chart.pdf")
                    self.chart(*selection, "--living", mode, out=pdf)
                    text = subprocess.run(["pdftotext", pdf, "-"], check=True,
                                          capture_output=True, timeout=60).stdout.decode()
                    self.assertIn("Root", text)
                    for fact in LIVING_FACTS:
                        self.assertNotIn(fact, text)

    def test_hide_says_how_many_it_left_out(self):
        run = self.chart("--descendants", "/I1", "--living", "hide", "--format", "csv")
        rows = list(csv.DictReader(io.StringIO(run.stdout.decode())))
        self.assertEqual([r["name"] for r in rows if r["kind"] == "note"],
                         ["Descendants of Adam Root", "3 living people not shown"])
        self.assertIn("3 living people not shown", run.stderr.decode())
        self.assertEqual(len([r for r in rows if r["kind"] == "person"]), 12)
        page = self.chart("--descendants", "/I1", "--living", "hide", "--format", "svg")
        self.assertIn("3 living people not shown", page.stdout.decode())

    def test_names_keep_the_row_drawn_as_living_without_a_start(self):
        table = json.loads(self.chart("--descendants", "/I1", "--living", "names",
                                      "--format", "json").stdout)
        lena = next(r for r in table["rows"] if r["code"] == 12)
        self.assertEqual((lena["name"], lena["birth"], lena["start_year"], lena["living"]),
                         ("Lena Root", "", None, True))
        self.assertEqual(lena["relation"], "2nd great-granddaughter")
        self.assertEqual(table["living"]["mode"], "names")
        adam = next(r for r in table["rows"] if r["code"] == 1)
        self.assertEqual(adam["birth"], "1850")

    def test_the_defaults_follow_the_format(self):
        for fmt, shown in [("html", False), ("svg", False), ("csv", True), ("json", True),
                           ("txt", True)]:
            with self.subTest(format=fmt):
                out = self.chart("--descendants", "/I1", "--format", fmt).stdout.decode()
                self.assertEqual("1963" in out, shown)
        page = self.chart("--descendants", "/I1", "--format", "html").stdout.decode()
        self.assertIn("Descendants of Adam Root", page)
        self.assertIn("living people: names only, no dates or places", page)
        full = self.chart("--descendants", "/I1", "--living", "full", "--format", "html")
        self.assertIn("17 SEP 1963", full.stdout.decode())

    def test_each_selection_in_the_table(self):
        def people(*args):
            out = self.chart(*args, "--format", "csv").stdout.decode()
            return [(r["code"], r["number"], r["relation"])
                    for r in csv.DictReader(io.StringIO(out)) if r["kind"] == "person"]
        # N generations, then PERSON; the number alone before the person is still N.
        self.assertEqual(people("--descendants", "1", "--no-spouses", "1"),
                         [("1", "1", "self"), ("4", "1.1", "son"), ("5", "1.2", "daughter"),
                          ("6", "1.3", "child")])
        self.assertEqual(people("--descendants", "1")[:3],
                         [("1", "1", "self"), ("2", "", "wife of Adam Root"),
                          ("3", "", "wife of Adam Root")])
        self.assertEqual(people("--ancestors", "2", "15"),
                         [("15", "1", "self"), ("14", "2", "father"), ("12", "3", "mother"),
                          ("11", "6", "grandfather"), ("13", "7", "grandmother")])
        self.assertEqual(people("--family", "5"),
                         [("1", "", "father"), ("2", "", "mother"), ("5", "", "self"),
                          ("8", "", "husband"), ("4", "", "brother"), ("10", "", "daughter")])
        people_file = os.path.join(self.tmp.name, "people.txt")
        with open(people_file, "w", encoding="utf-8") as f:
            f.write("# the two husbands\n/I8\n\nHans Wed\n/I14\n")
        self.assertEqual(people("--people-file", people_file),
                         [("8", "1", ""), ("14", "2", "")])
        self.assertEqual([c for c, _, _ in people("--descendants", "1", "--born-from", "1880",
                                                  "--born-to", "1935", "--no-spouses")],
                         ["1", "6", "9", "10", "11"])
        check = self.chart("--descendants", "1", "--check", "--format", "csv")
        self.assertIn("Karl Root (code 11) is a descendant along two lines: numbers 1.1.1.1 and "
                      "1.2.1.1", check.stderr.decode())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
