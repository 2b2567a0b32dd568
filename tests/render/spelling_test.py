#!/usr/bin/env python3
"""Names as their families write them, in every shared output of zt-chart: a family whose
ancestors bear a name in each script the import writes in Latin letters (and a Polish name
folded, a mixed one, one cut to 40 characters) is imported and charted. The SVG, the web page,
the CSV, the JSON and the UTF-8 text hold each name as written, pdftotext reads it back from the
PDF, and the PDF and the PNG are drawn with no glyph missing (zt-chart tells of any name pango
would draw as boxes, and draws it as stored). With only DejaVu Sans to draw with, the names in
scripts it lacks are drawn as stored, with one line naming the fonts to install; the CP437 text
stays the records' own.

The demo family's name of 65 letters is whole in its pictures and in its text, where the row
has the room.

usage: spelling_test.py ZT_SETUP ZT_CHART DATA_DIR"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import unicodedata
import unittest

from chart_markup import Lives, check_every_person_named

ZT_SETUP, ZT_CHART, DATA = sys.argv[1:4]

# Ancestor number, the NAME line as the file writes it, the name as written (the slashes
# off), the name its record holds (CP437 read as UTF-8), and whether DejaVu Sans shows it.
NAMES = [
    (1, "Lech /Wałęsa/", "Lech Wałęsa", "Lech Walesa", True),
    (2, "Anna /Орлова/", "Anna Орлова", "Anna Orlova", True),
    (3, "Γιάννης /Παπαδόπουλος/", "Γιάννης Παπαδόπουλος", "Giannes Papadopoulos", True),
    (4, "Հայկ /Պետրոսյան/", "Հայկ Պետրոսյան", "Hayk Petrosyan", True),
    (5, "იოსებ /ჯუღაშვილი/", "იოსებ ჯუღაშვილი", "Ioseb Jughashvili", True),
    (6, "محمد /عبد/", "محمد عبد", "Mhmd 'Bd", True),
    (7, "דוד /כהן/", "דוד כהן", "Dwd Khn", True),
    (8, "राज /शर्मा/", "राज शर्मा", "Raja Sarma", False),
    (9, "สมชาย /ใจดี/", "สมชาย ใจดี", "Smchay Cidi", False),
    (10, "/山本/ 太郎", "山本 太郎", "Shan [Ben] Tai Lang", False),
    (11, "/김/ 민준", "김 민준", "[Gim] Minjun", False),
    (12, "はなこ /たなか/", "はなこ たなか", "Hanako Tanaka", False),
    (13, "ハナコ /タナカ/", "ハナコ タナカ", "Hanako Tanaka", False),
    (14, "José /Müller-Иванов/", "José Müller-Иванов", "José Müller-Ivanov", True),
    (15, "Maria Anna Theresia Josepha Walburga /von Hohenzollern-Sigmaringen/",
     "Maria Anna Theresia Josepha Walburga von Hohenzollern-Sigmaringen",
     "Maria Anna von Hohenzollern-Sigmaringen", True),
]
PLACE = ("Łódź", "Lodz")  # the birth place of number 1


def gedcom():
    """Numbers 1 to 15 as three generations above the first, each born 25 years before."""
    lines = ["0 HEAD", "1 GEDC", "2 VERS 5.5.1", "2 FORM LINEAGE-LINKED", "1 CHAR UTF-8"]
    for number, name, _, _, _ in NAMES:
        born = 1990 - 25 * (number.bit_length() - 1)
        lines += [f"0 @I{number}@ INDI", f"1 NAME {name}", "1 BIRT", f"2 DATE {born}"]
        if number == 1:
            lines.append(f"2 PLAC {PLACE[0]}")
        if number > 1:
            lines += ["1 DEAT", f"2 DATE {born + 70}", f"1 FAMS @F{number // 2}@"]
        if 2 * number + 1 <= len(NAMES):
            lines.append(f"1 FAMC @F{number}@")
    for number in range(1, len(NAMES) // 2 + 1):
        lines += [f"0 @F{number}@ FAM", f"1 HUSB @I{2 * number}@", f"1 WIFE @I{2 * number + 1}@",
                  f"1 CHIL @I{number}@"]
    lines.append("0 TRLR")
    return "\n".join(lines) + "\n"


def Squeezed(text):
    """A text as pdftotext's reading of it is compared: without blanks, which it puts where
    the glyphs of a word stand apart (the joined letters of an Arabic word), and without the
    marks it puts around a right-to-left run."""
    return "".join(c for c in text if not c.isspace() and c not in "\u202a\u202b\u202c\u202d\u202e")


def only_dejavu(tmp):
    """The environment of a machine whose only fonts are DejaVu's, for fontconfig."""
    folder = next(top for top, _, files in os.walk("/usr/share/fonts") if "DejaVuSans.ttf" in files)
    config = os.path.join(tmp, "fonts.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(f"<?xml version=\"1.0\"?>\n<fontconfig><dir>{folder}</dir>"
                f"<cachedir>{os.path.join(tmp, 'fc-cache')}</cachedir></fontconfig>\n")
    return dict(os.environ, FONTCONFIG_FILE=config)


class WrittenNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        source = os.path.join(cls.tmp.name, "scripts.ged")
        with open(source, "w", encoding="utf-8") as f:
            f.write(gedcom())
        cls.folder = os.path.join(cls.tmp.name, "scripts")
        subprocess.run([ZT_SETUP, cls.folder, "--import", source], check=True, capture_output=True,
                       timeout=120)

    def chart(self, *args, env=None):
        # In full: the written places stand beside the living's dates, which a published
        # format leaves out by default.
        run = subprocess.run([ZT_CHART, "--dir", self.folder, "1", "--no-events", "--living",
                              "full", *args],
                             capture_output=True, env=env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        return run

    def pdf_text(self, env=None):
        path = os.path.join(self.tmp.name, "chart.pdf")
        run = self.chart("-o", path, "--one-page", env=env)
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                              check=True, timeout=60).stdout
        return Squeezed(text), run.stderr.decode()

    def test_the_tables_hold_every_name_as_written(self):
        table = json.loads(self.chart("--format", "json", "-o", "-").stdout)
        names = {r["number"]: r["name"] for r in table["rows"] if r["kind"] == "person"}
        self.assertEqual(names, {n: written for n, _, written, _, _ in NAMES})
        self.assertEqual(table["person"], "Lech Wałęsa")
        rows = [r for r in csv.DictReader(io.StringIO(self.chart("--format", "csv", "-o", "-")
                                                      .stdout.decode())) if r["kind"] != "note"]
        self.assertEqual({int(r["number"]): r["name"] for r in rows}, names)

    def test_the_svg_and_the_web_page_hold_every_name_as_written(self):
        table = json.loads(self.chart("--format", "json", "-o", "-").stdout)
        persons = [r for r in table["rows"] if r["kind"] == "person"]
        for fmt in ("svg", "html"):
            markup = self.chart("--format", fmt, "-o", "-").stdout.decode()
            with self.subTest(fmt):
                by_code = check_every_person_named(self, markup, persons)
                # The place as written, in the hover text.
                root = by_code[str(persons[0]["code"])]
                self.assertIn("born 1990, " + PLACE[0], root["hover"])
                for _, _, _, stored, _ in NAMES:
                    self.assertNotIn(">" + stored + "<", markup)
        # A right-to-left name is written in its own order, anchored as the chart places it.
        svg = self.chart("--format", "svg", "-o", "-").stdout.decode()
        for _, _, written, _, _ in NAMES[5:7]:
            line = next(l for l in svg.splitlines() if l.startswith("<text") and written in l)
            self.assertIn('direction="ltr" unicode-bidi="embed"', line)

    def test_the_pdf_gives_every_name_back_and_the_pictures_miss_no_glyph(self):
        text, told = self.pdf_text()
        self.assertNotIn("no font here", told)
        for _, _, written, _, _ in NAMES:
            with self.subTest(written):
                self.assertIn(Squeezed(written), text)
        png = self.chart("--format", "png", "-o", "-")
        self.assertTrue(png.stdout.startswith(b"\x89PNG"))
        self.assertNotIn(b"no font here", png.stderr)

    def test_names_no_font_shows_are_drawn_as_stored_and_told_once(self):
        env = only_dejavu(self.tmp.name)
        text, told = self.pdf_text(env)
        lines = [l for l in told.splitlines() if "no font here" in l]
        self.assertEqual(len(lines), 1, told)
        for what in ("Devanagari", "Thai", "Han", "Hangul", "Hiragana", "Katakana",
                     "fonts-noto-core", "fonts-noto-cjk"):
            self.assertIn(what, lines[0])
        self.assertIn("6 names are drawn as stored", lines[0])
        for _, _, written, stored, shown in NAMES:
            with self.subTest(written):
                self.assertIn(Squeezed(written if shown else stored), text)
                if not shown:
                    self.assertNotIn(Squeezed(written), text)
        png = self.chart("--format", "png", "-o", "-", env=env)
        self.assertEqual(png.stderr.decode().count("no font here"), 1)
        # Another machine draws the SVG: it keeps every name as written, and tells nothing.
        svg = self.chart("--format", "svg", "-o", "-", env=env)
        self.assertNotIn(b"no font here", svg.stderr)
        self.assertEqual(len(Lives(svg.stdout.decode()).groups), len(NAMES))
        for _, _, written, _, _ in NAMES:
            self.assertIn(written, svg.stdout.decode())

    def test_the_utf8_text_shows_names_as_written_and_the_cp437_text_as_stored(self):
        text = self.chart("--format", "txt", "-o", "-").stdout.decode()
        for _, _, written, stored, _ in NAMES[:-1]:
            with self.subTest(written):
                self.assertIn(written, text)
                self.assertNotIn(stored, text)
        # The name cut to 40 has no room for its 65 letters beside the years: as stored there,
        # whole where the row has the room.
        long_written, long_stored = NAMES[-1][2:4]
        self.assertIn("1915-1985    " + long_stored + " ", text)
        self.assertNotIn(long_written, text)
        # Wide letters take two columns and marks none, as a terminal shows them: every row
        # of the strip is as wide as the scale's.
        widths = set()
        for line in text.splitlines()[1:]:
            widths.add(sum(0 if unicodedata.category(c) in ("Mn", "Me", "Cf") else
                           2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line))
        self.assertEqual(len(widths - {0}), 1, widths)
        cp437 = self.chart("--format", "txt", "--encoding", "cp437", "-o", "-").stdout
        for _, _, _, stored, _ in NAMES:
            self.assertIn(stored.encode("cp437"), cp437)


class DemoFamily(unittest.TestCase):
    LONG = "Maria Anna Theresia Josepha Walburga von Hohenzollern-Sigmaringen"

    def test_the_long_name_is_whole(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "demo")
            subprocess.run([ZT_SETUP, folder, "--import", os.path.join(DATA, "demo-family.ged")],
                           check=True, capture_output=True, timeout=120)

            def chart(*args):
                return subprocess.run([ZT_CHART, "--dir", folder, "1", "--living", "full", *args],
                                      check=True,
                                      capture_output=True, timeout=120).stdout

            for fmt in ("svg", "html"):
                lives = Lives(chart("--format", fmt, "-o", "-").decode()).groups
                self.assertIn(self.LONG, [t for g in lives for t in g["texts"]], fmt)
            path = os.path.join(tmp, "demo.pdf")
            chart("-o", path)
            pdf = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                                 check=True, timeout=60).stdout
            self.assertIn(self.LONG, pdf)
            self.assertIn(" " + self.LONG + ".", chart("--format", "txt", "-o", "-").decode())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
