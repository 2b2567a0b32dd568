#!/usr/bin/env python3
"""zt-chart's pictures checked against its own table of the same chart: the SVG parsed (one
life group per person row, in row order; on every row each bar and mark where its years put it
on the year scale, an end beyond the scale at that edge, the living to this year's arrow; each
name as text), the PDF rendered with pdftoppm (page count, pages not blank, the
scale and the footer on every page), and the PNG's size following --dpi.

A small family with undated and christened people is checked across the formats: every person
row has its name in the SVG, the web page and the PDF; a person with no dates stands where the
text chart puts its label, marked "no dates"; a christening stands in for a missing birth.

usage: picture_test.py ZT_SETUP ZT_CHART DATA_DIR FIXTURES_DIR"""
import csv
import io
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from chart_markup import Lives, check_every_person_named

ZT_SETUP, ZT_CHART, DATA, FIXTURES = sys.argv[1:5]
SVG = "{http://www.w3.org/2000/svg}"
BAR_HEIGHT = 13 * 0.42  # the picture's bar: 0.42 of a row


def chart(folder, *args, check=True):
    # Every format in full, so that each is held against the others (svg and html show the
    # living by name only unless told).
    living = [] if "--living" in args else ["--living", "full"]
    run = subprocess.run([ZT_CHART, "--dir", folder, *living, *args], capture_output=True)
    if check and run.returncode != 0:
        raise AssertionError(f"zt-chart {args} failed: {run.stderr.decode()}")
    return run


def rows_of_csv(text):
    return list(csv.reader(io.StringIO(text)))


def rows(folder, *args):
    out = chart(folder, *args, "--format", "csv", "-o", "-").stdout.decode()
    return list(csv.DictReader(io.StringIO(out)))


def scale_of(svg):
    """The year scale as the labels above the rows place it: x = a + b * year."""
    group = next(g for g in svg.iter(SVG + "g") if g.get("class") == "scale")
    marks = [(int(t.text), float(t.get("x"))) for t in group.iter(SVG + "text")]
    (y0, x0), (y1, x1) = marks[0], marks[-1]
    b = (x1 - x0) / (y1 - y0)
    for year, x in marks:
        assert abs(x0 + b * (year - y0) - x) < 0.02, (year, x)
    return (lambda year: x0 + b * (year - y0)), marks[0][0], marks[-1][0]


class Near(float):
    """A float that equals any number within 0.02 of it (positions are written to 0.01)."""
    def __eq__(self, other):
        return abs(float(self) - float(other)) < 0.02

    __hash__ = float.__hash__


def working_folder(tmp, gedcom):
    folder = os.path.join(tmp, os.path.splitext(os.path.basename(gedcom))[0])
    subprocess.run([ZT_SETUP, folder, "--import", gedcom], check=True, capture_output=True)
    return folder


def ancestors_gedcom(people):
    """A GEDCOM file of a root and its ancestors by number (person k's parents are 2k and
    2k + 1), each (given name, birth, death) with the dates as GEDCOM writes them."""
    lines = ["0 HEAD", "1 CHAR UTF-8"]
    for k, (given, birth, death) in enumerate(people, start=1):
        lines += [f"0 @I{k}@ INDI", f"1 NAME {given} /Number{k}/",
                  f"1 SEX {'M' if k % 2 == 0 else 'F'}"]
        for tag, date in (("BIRT", birth), ("DEAT", death)):
            if date:
                lines += [f"1 {tag}", f"2 DATE {date.upper()}"]
        if 2 * k <= len(people):
            lines.append(f"1 FAMC @F{k}@")
        if k > 1:
            lines.append(f"1 FAMS @F{k // 2}@")
    for k in range(1, len(people) + 1):
        if 2 * k <= len(people):
            lines += [f"0 @F{k}@ FAM", f"1 HUSB @I{2 * k}@"]
            if 2 * k + 1 <= len(people):
                lines.append(f"1 WIFE @I{2 * k + 1}@")
            lines.append(f"1 CHIL @I{k}@")
    return "\n".join(lines + ["0 TRLR", ""])


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True,
                          check=True).stdout


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = working_folder(cls.tmp.name, os.path.join(DATA, "demo-family.ged"))

    def check_svg(self, *args):
        table = json.loads(chart(self.folder, *args, "--format", "json", "-o", "-").stdout)
        first, last = table["scale"]["first_year"], table["scale"]["last_year"]
        now = int(table["date"][6:])
        markup = chart(self.folder, *args, "--format", "svg", "-o", "-").stdout
        svg = ET.fromstring(markup)
        x_of, _, _ = scale_of(svg)
        lives = [g for g in svg.iter(SVG + "g") if g.get("class") == "life"]
        persons = [r for r in table["rows"] if r["kind"] == "person"]
        # One life per person row, in the chart's order (top of the picture = last row), each
        # with its name.
        check_every_person_named(self, markup.decode(), persons)

        def place(year):
            """Where the chart's rule puts a year: on the scale, or at the edge it lies beyond."""
            if not year or year < 1:
                return None
            return x_of(first) if year <= first else x_of(last) if year >= last else x_of(year)

        for g, r in zip(lives, reversed(persons)):
            start = place(r["start_year"])
            end = x_of(now) if r["living"] else place(r["end_year"])
            bars = [b for b in g.iter(SVG + "rect") if abs(float(b.get("height")) - BAR_HEIGHT) < 0.01
                    and b.get("fill-opacity") == "0.85"]
            if start is not None and end is not None and end > start + 0.01:
                self.assertEqual(len(bars), 1, r)
                x, w = float(bars[0].get("x")), float(bars[0].get("width"))
                self.assertAlmostEqual(x, start, delta=0.02, msg=r)
                self.assertAlmostEqual(x + w, end, delta=0.02, msg=r)
            else:
                self.assertEqual(bars, [], r)
            # Each end inside the scale has its mark there: a stroke for a known year, an open
            # circle for an estimate, an open angle for bef and aft pointing the way the date
            # is open; a living life's bar ends in the arrow at this year.
            lines = [(float(l.get("x1")), float(l.get("x2"))) for l in g.iter(SVG + "line")]
            marks = [x1 for x1, _ in lines] + [float(c.get("cx")) for c in g.iter(SVG + "circle")]
            for year, stored in ((r["start_year"], r["birth"]), (r["end_year"], r["death"])):
                if not year or not first < year < last:
                    continue
                at = x_of(year)
                self.assertTrue(any(abs(m - at) < 0.02 for m in marks), (r, year))
                # A christening stands in for the birth as an estimate.
                word = re.match(r"(abt|bef|aft|est|cal|bet|chr\.)(\s|$)", stored, re.I)
                word = word.group(1).lower() if word else ""
                circles = [c for c in g.iter(SVG + "circle") if abs(float(c.get("cx")) - at) < 0.02]
                self.assertEqual(bool(circles), word not in ("", "bef", "aft"), (r, year))
                arms = [x2 - x1 for x1, x2 in lines if abs(x1 - at) < 0.02 and abs(x2 - x1) > 0.5]
                self.assertEqual(len(arms), 2 if word in ("bef", "aft") else 0, (r, year))
                # bef: the arms open to the right, the angle points left, to the earlier years.
                self.assertTrue(all((a > 0) == (word == "bef") for a in arms), (r, year))
                # The years column keeps the word ("abt 1747 – bef 1806").
                if word and word != "chr." and "--no-years" not in args:
                    self.assertTrue(any(re.search(rf"(^|\s){word} {year}\b", t) for t in
                                        (t.text or "" for t in g.iter(SVG + "text"))), (r, year))
            arrows = [float(p.get("points").split(",")[0]) for p in g.iter(SVG + "polygon")]
            self.assertEqual(arrows, [Near(x_of(now))] if r["living"] else [], r)
        self.assertTrue(any(r["living"] for r in persons))

    def test_svg_bars_marks_and_names_follow_the_rows(self):
        self.check_svg("1")
        self.check_svg("1", "--style", "left", "--scale", "1", "--no-years", "--rows", "60")

    def test_undated_and_christened_people_in_every_format(self):
        folder = working_folder(self.tmp.name, os.path.join(FIXTURES, "undated.ged"))
        table = json.loads(chart(folder, "1", "--format", "json", "-o", "-").stdout)
        persons = [r for r in table["rows"] if r["kind"] == "person"]
        first, per_column = table["scale"]["first_year"], table["scale"]["years_per_column"]
        svg = chart(folder, "1", "--format", "svg", "-o", "-").stdout.decode()
        html = chart(folder, "1", "--format", "html", "-o", "-").stdout.decode()
        lives = check_every_person_named(self, svg, persons)
        check_every_person_named(self, html, persons)
        pdf = os.path.join(self.tmp.name, "undated.pdf")
        chart(folder, "1", "-o", pdf)
        text = pdf_text(pdf)
        for r in persons:
            self.assertIn(r["name"], text)
        # Where the text chart puts each label: the column of the scale's first tick gives the
        # year of every column.
        rows = chart(folder, "1", "--format", "txt", "-o", "-").stdout.decode().splitlines()
        tick = re.search(r"\d{4}", rows[1])
        axis = tick.start() + 3 - (int(tick.group()) - first) // per_column

        def label_column(name):
            line = next(line for line in rows if re.search(re.escape(name) + r"(\s|$)", line))
            return line.index(name) + len(name) + 2

        svg_tree = ET.fromstring(svg)
        x_of, _, _ = scale_of(svg_tree)
        circles = {g.get("data-code"): [float(c.get("cx")) for c in g.iter(SVG + "circle")]
                   for g in svg_tree.iter(SVG + "g") if g.get("class") == "life"}
        undated = [r for r in persons if not r["birth"] and not r["death"]]
        self.assertEqual([r["name"] for r in undated], ["Ida Berg", "Mia Lind", "Per Berg"])
        for r in undated:
            group = lives[str(r["code"])]
            self.assertIn("no dates", group["texts"], r)
            self.assertTrue(group["hover"].endswith("\nno dates"), group["hover"])
            # The mark is at the year of the text's label column (at the scale's left edge
            # for a column left of it).
            year = (label_column(r["name"]) - axis) * per_column + first
            (x,) = circles[str(r["code"])]
            if year < first:
                self.assertAlmostEqual(x, x_of(first), delta=0.02, msg=r)
            else:
                self.assertGreaterEqual(x, x_of(year) - 0.02, r)
                self.assertLess(x, x_of(year + per_column), r)
        # A christening, and a baptism, for the missing birth: in the table, the years column
        # and the hover text, drawn as an estimate.
        jan = next(r for r in persons if r["name"] == "Jan Berg")
        self.assertEqual((jan["birth"], jan["death"], jan["start_year"], jan["end_year"]),
                         ("chr. 12 MAY 1870", "1940", 1870, 1940))
        self.assertIn("chr. 1870 \u2013 1940", lives[str(jan["code"])]["texts"])
        self.assertIn("\nchristened 12 MAY 1870, Lund\n", lives[str(jan["code"])]["hover"])
        anna = next(r for r in persons if r["name"] == "Anna & Greta Ek")
        self.assertEqual((anna["birth"], anna["start_year"]), ("chr. 1880", 1880))
        self.assertEqual([round(x, 2) for x in circles[str(anna["code"])]], [round(x_of(1880), 2)])
        csv_rows = rows_of_csv(chart(folder, "1", "--format", "csv", "-o", "-").stdout.decode())
        self.assertIn(["person", "4", "4", "2", "Jan Berg", "chr. 12 MAY 1870", "1940", "1870",
                       "1940", "no", "grandfather"], csv_rows)

    def test_numbers_and_the_marked_year(self):
        table = rows(self.folder, "7")
        persons = [r for r in table if r["kind"] == "person"]
        svg = ET.fromstring(chart(self.folder, "7", "--numbers", "--mark-year", "1900",
                                  "--format", "svg", "-o", "-").stdout)
        x_of, _, _ = scale_of(svg)
        lives = {g.get("data-code"): g for g in svg.iter(SVG + "g") if g.get("class") == "life"}
        alive = set()
        for r in persons:
            texts = [t.text for t in lives[r["code"]].iter(SVG + "text")]
            self.assertIn(f"[{r['number']}] {r['name']}", texts)
            start, end = int(r["start_year"] or 0), int(r["end_year"] or 0)
            if start and start <= 1900 and (end >= 1900 or (not end and r["living"] == "yes")):
                alive.add(r["code"])
                self.assertIn(str(1900 - start), texts, r)
        # The line at the year, and the count of those alive then.
        mark = next(g for g in svg.iter(SVG + "g") if g.get("class") == "mark")
        line = next(mark.iter(SVG + "line"))
        self.assertAlmostEqual(float(line.get("x1")), x_of(1900), delta=0.02)
        codes = {r["code"] for r in persons}
        summary = f"In 1900: {len(alive)} of {len(codes)} ancestors alive"
        self.assertIn(summary, [t.text for t in svg.iter(SVG + "text")])
        self.assertGreater(len(alive), 0)

    def test_events_are_their_own_rows(self):
        table = rows(self.folder, "6")
        events = [r for r in table if r["kind"] == "event"]
        self.assertTrue(events)
        svg = ET.fromstring(chart(self.folder, "6", "--format", "svg", "-o", "-").stdout)
        drawn = [g for g in svg.iter(SVG + "g") if g.get("class") == "event"]
        self.assertEqual(len(drawn), len(events))

    def pdf(self, name, *args, person="1"):
        """The PDF's pages, each rendered and read: not blank, the footer naming the person,
        the scale, and on sheets of a grid the sheet's place and number; each sheet holds some
        of the chart (a name of its table). Gives (pages, width, height, texts, stderr)."""
        path = os.path.join(self.tmp.name, name)
        run = chart(self.folder, person, *args, "-o", path)
        # The chart's table, asked with the options that are not the PDF's own.
        pdf_only = {"--one-page", "--landscape", "--portrait", "--paper", "a3", "a4"}
        table = json.loads(chart(self.folder, person, *[a for a in args if a not in pdf_only],
                                 "--format", "json", "-o", "-").stdout)
        labels = {r["name"] for r in table["rows"]}
        root = next(r["name"] for r in table["rows"] if r["kind"] == "person")
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info)
        prefix = os.path.join(self.tmp.name, name + "-page")
        subprocess.run(["pdftoppm", "-r", "12", "-gray", path, prefix], check=True)
        images = sorted(f for f in os.listdir(self.tmp.name) if f.startswith(name + "-page"))
        self.assertEqual(len(images), pages)
        for image in images:
            with open(os.path.join(self.tmp.name, image), "rb") as f:
                data = f.read()
            header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
            pixels = data[header.end():]
            self.assertTrue(any(p < 200 for p in pixels), image + " is blank")
        texts, grid, printed, left_out = [], None, 0, set()
        for page in range(1, pages + 1):
            text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                                  capture_output=True, text=True, check=True).stdout
            texts.append(text)
            self.assertIn(root, text)  # the footer names the person
            self.assertRegex(text, r"\b20\d\d-\d\d-\d\d\b")  # today, as ISO writes it
            if pages > 1:
                self.assertIn(f"page {page} of {pages}", text)
            if "the checks" in text:
                continue
            self.assertRegex(text, r"\b1[6-9]\d[05]\b")  # a year of the scale
            self.assertTrue(labels & set(text.splitlines()),
                            f"page {page} of {name} holds none of the chart")
            sheet = re.search(r"sheet [A-Z]+\d+ of (\d+)\u00d7(\d+)(?: \((.*) empty, not printed\))?",
                              text)
            if sheet:
                grid = int(sheet.group(1)) * int(sheet.group(2))
                printed += 1
                left_out |= set(sheet.group(3).split(", ")) if sheet.group(3) else set()
        # Every sheet of the grid is printed or named in the footers as left out.
        if grid:
            self.assertEqual(grid, printed + len(left_out), name)
        return pages, float(size.group(1)), float(size.group(2)), texts, run.stderr.decode()

    def test_pdf_pages(self):
        pages, w, h, texts, _ = self.pdf("a4.pdf")
        self.assertGreater(pages, 1)  # 197 rows do not fit one sheet
        self.assertAlmostEqual(w, 595.28, delta=0.5)
        names = [re.search(r"sheet ([A-Z]+\d+) of", t).group(1) for t in texts]
        self.assertEqual(len(set(names)), pages)
        wide_pages, w, h, _, _ = self.pdf("wide.pdf", "--scale", "1", "--landscape", "--paper",
                                          "a3")
        self.assertGreater(w, h)

    def test_one_page_turns_the_paper_and_says_when_names_are_too_small(self):
        # A tall chart stays upright, and its names come out far under 6 pt: stderr says so.
        pages, w, h, texts, err = self.pdf("one.pdf", "--one-page")
        self.assertEqual(pages, 1)
        self.assertLess(w, h)
        self.assertNotIn("sheet", texts[0])
        self.assertRegex(err, r"on one page of a4 the names are \d\.\d pt, too small to read; ")
        # A wide one lies sideways unless asked otherwise, and is readable on A4.
        _, w, h, _, err = self.pdf("wide-one.pdf", "--rows", "12", "--one-page")
        self.assertGreater(w, h)
        self.assertNotIn("too small", err)
        _, w, h, _, _ = self.pdf("asked.pdf", "--rows", "12", "--one-page", "--portrait")
        self.assertLess(w, h)
        # A chart readable on a larger paper is told which.
        _, _, _, _, err = self.pdf("rows.pdf", "--rows", "60", "--one-page")
        self.assertRegex(err, r"too small to read; --paper (a3|tabloid|legal) gives \d\.\d pt")

    def test_a_format_refuses_what_it_cannot_do(self):
        out = os.path.join(self.tmp.name, "refused.png")
        run = chart(self.folder, "1", "--landscape", "-o", out, check=False)
        self.assertEqual(run.returncode, 2)
        self.assertIn("--landscape is for pdf output, not png", run.stderr.decode())
        self.assertFalse(os.path.exists(out))

    def test_a_failed_write_names_the_file_asked_for(self):
        out = os.path.join(self.tmp.name, "no such folder", "chart.pdf")
        run = chart(self.folder, "1", "-o", out, check=False)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"cannot write {out} ", run.stderr.decode())
        self.assertNotIn(".tmp", run.stderr.decode())

    def test_legend_generations_and_checks(self):
        markup = chart(self.folder, "1", "--check", "--mark-year", "1900", "--format", "svg",
                       "-o", "-").stdout.decode()
        svg = ET.fromstring(markup)
        groups = list(svg.iter(SVG + "g"))
        classes = [g.get("class") for g in groups]
        legend = [t.text for t in groups[classes.index("legend")].iter(SVG + "text")]
        for meaning in ("birth", "death", "living", "no dates", "before (bef)", "after (aft)"):
            self.assertIn(meaning, legend)
        self.assertTrue(any(t.startswith("estimate") for t in legend))
        self.assertTrue(any("warning" in t for t in legend))
        # The marked year's line lies under every row.
        self.assertLess(classes.index("mark"), classes.index("life"))
        # Generations named in words, the oldest at the top.
        names = [g.get("data-name") for g in groups if g.get("class") == "generation"]
        self.assertEqual(names[-4:], ["2\u00d7 great-grandparents", "great-grandparents",
                                      "grandparents", "parents"])
        self.assertTrue(all(re.fullmatch(r"(\d+\u00d7 )?(great-)?(grand)?parents", n) for n in names))
        # Each warning on standard error is listed, and the picture without --check has none.
        err = chart(self.folder, "1", "--check", "--format", "svg", "-o", "-").stderr.decode()
        warned = [line[len("zt-chart: check: "):] for line in err.splitlines()
                  if line.startswith("zt-chart: check: ")]
        self.assertTrue(warned)
        listed = [t.text for t in groups[classes.index("checks")].iter(SVG + "text")]
        self.assertEqual(listed, ["Checks"] + ["\u26a0 " + w for w in warned])
        plain = chart(self.folder, "1", "--format", "svg", "-o", "-").stdout.decode()
        self.assertNotIn('class="checks"', plain)
        # The PDF lists them on its last sheet(s), after the chart.
        pages, _, _, texts, _ = self.pdf("checks.pdf", "--check")
        listed = "".join(t for t in texts if "Checks" in t)
        for w in warned:
            self.assertIn("\u26a0 " + w, listed)
        self.assertIn("Checks", texts[-1])

    def test_every_name_in_every_picture(self):
        """Rows with no mark on the scale, before the first row with one or after it, keep
        their names in SVG, the web page and the PDF (PNG draws the same picture as the PDF,
        held name by name against its drawn rows in picture_test.cpp)."""
        # Ancestors by number (1 the root, 2 and 3 the parents, ...): given name and dates.
        orders = {
            "parents without dates": None,  # the fixture
            "undated before dated": [("Ana", "1940", ""), ("Ben", "", ""), ("Cora", "", ""),
                                     ("Dan", "", ""), ("Eva", "", ""), ("Finn", "1850", "1910"),
                                     ("Gil", "", "")],
            "dated among undated": [("Ana", "", ""), ("Ben", "1900", "1970"), ("Cora", "", ""),
                                    ("Dan", "", ""), ("Eva", "1870", ""), ("Finn", "", ""),
                                    ("Gil", "abt 1865", "bef 1930")],
            "only deaths": [("Ana", "", "1990"), ("Ben", "", ""), ("Cora", "", "1960"),
                            ("Dan", "", ""), ("Eva", "", "1920")],
            "open ends": [("Ana", "aft 1900", ""), ("Ben", "bef 1870", "aft 1940"),
                          ("Cora", "", ""), ("Dan", "1800", "bef 1880"), ("Eva", "", "")],
        }
        for case, people in orders.items():
            with self.subTest(case):
                if people is None:
                    ged = os.path.join(FIXTURES, "parents-without-dates.ged")
                else:
                    ged = os.path.join(self.tmp.name, case.replace(" ", "-") + ".ged")
                    with open(ged, "w", encoding="utf-8") as f:
                        f.write(ancestors_gedcom(people))
                folder = working_folder(self.tmp.name, ged)
                table = json.loads(chart(folder, "1", "--format", "json", "-o", "-").stdout)
                persons = [r for r in table["rows"] if r["kind"] == "person"]
                self.assertEqual(len(persons), 3 if people is None else len(people))
                for style in ("line", "left"):
                    svg = chart(folder, "1", "--style", style, "--format", "svg", "-o",
                                "-").stdout.decode()
                    check_every_person_named(self, svg, persons)
                    html = chart(folder, "1", "--style", style, "--format", "html", "-o",
                                 "-").stdout.decode()
                    check_every_person_named(self, html, persons)
                    pdf = os.path.join(self.tmp.name, "named.pdf")
                    chart(folder, "1", "--style", style, "-o", pdf)
                    text = pdf_text(pdf)
                    for r in persons:
                        self.assertIn(r["name"], text, (case, style))
                    png = chart(folder, "1", "--style", style, "--format", "png", "-o", "-").stdout
                    self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")

    def test_png_follows_dpi(self):
        def size(dpi):
            data = chart(self.folder, "1", "--rows", "30", "--format", "png", "--dpi", str(dpi),
                         "-o", "-").stdout
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            return struct.unpack(">II", data[16:24])
        w1, h1 = size(72)
        w2, h2 = size(144)
        self.assertLessEqual(abs(w2 - 2 * w1), 2)
        self.assertLessEqual(abs(h2 - 2 * h1), 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
