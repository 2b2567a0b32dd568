"""What the picture tests read from zt-chart's SVG and web page: the life groups of the markup,
each with its attributes, the texts drawn in it and its hover text, and the check that every
person row of the chart's table is there with its name."""
from html.parser import HTMLParser


class Lives(HTMLParser):
    """The <g class="life"> groups of SVG or HTML markup, in their order. Each is a dict:
    attrs, texts (the <text> contents) and hover (the <title>, or data-hover once the web
    page's script has moved the title there)."""

    def __init__(self, markup):
        super().__init__(convert_charrefs=True)
        self.groups = []
        self._depth = 0  # nesting depth inside a life group, 0 outside
        self._inside = None  # "text" or "title" while inside one
        self.feed(markup)
        self.close()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if self._depth:
            self._depth += 1
            if tag in ("text", "title"):
                self._inside = tag
                self.groups[-1][tag].append("")
        elif tag == "g" and attrs.get("class") == "life":
            self._depth = 1
            self.groups.append({"attrs": attrs, "text": [], "title": []})

    def handle_endtag(self, tag):
        if self._depth:
            self._depth -= 1
            if tag in ("text", "title"):
                self._inside = None
            if self._depth == 0:
                group = self.groups[-1]
                group["texts"] = group.pop("text")
                titles = group.pop("title")
                group["hover"] = titles[0] if titles else group["attrs"].get("data-hover", "")

    def handle_data(self, data):
        if self._depth and self._inside:
            self.groups[-1][self._inside][-1] += data


def check_every_person_named(test, markup, persons):
    """Every person row of the table (the JSON or CSV rows, first row first) is one life group,
    in the picture's order (its top is the chart's last row), with its name drawn and its name
    first in the hover text. Returns the groups by code."""
    lives = Lives(markup).groups
    test.assertEqual([g["attrs"].get("data-code") for g in lives],
                     [str(r["code"]) for r in reversed(persons)])
    for group, row in zip(lives, reversed(persons)):
        test.assertIn(row["name"], group["texts"], row)
        test.assertTrue(group["hover"].startswith(row["name"] + " (code "), (row, group["hover"]))
    return {g["attrs"]["data-code"]: g for g in lives}
