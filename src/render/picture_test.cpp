// The picture drawn from what the row rule decided: rows laid out by the chart's own layout at
// a fixed current year, drawn onto a canvas that records the shapes of each row, and every
// row held against its text: each mark the text drew stands in the picture within that
// column, the bar covers the text's line, and each row has its name.
#include "render/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "platform/text.h"
#include "render/font_cache_leaks.h"  // the pictures measure their texts with pango
#include "toolkit/options.h"

namespace zt::render {
namespace {

struct Shape {
  enum Type { kRect, kLine, kCircle, kTriangle, kText };
  Type type;
  double x = 0, y = 0, w = 0, h = 0;
  Colour colour;
  bool dashed = false;
  std::string text;
};

struct Group {
  GroupInfo info;
  std::vector<Shape> shapes;
};

class RecordingCanvas final : public Canvas {
 public:
  void Rect(double x, double y, double w, double h, Colour fill) override {
    Add({Shape::kRect, x, y, w, h, fill, false, {}});
  }
  void Line(double x1, double y1, double x2, double y2, Colour stroke, double,
            bool dashed) override {
    Add({Shape::kLine, x1, y1, x2 - x1, y2 - y1, stroke, dashed, {}});
  }
  void Circle(double cx, double cy, double r, Colour colour, bool) override {
    Add({Shape::kCircle, cx, cy, r, r, colour, false, {}});
  }
  void Triangle(double x1, double y1, double, double, double, double, Colour fill) override {
    Add({Shape::kTriangle, x1, y1, 0, 0, fill, false, {}});
  }
  void Text(double x, double y, std::string_view utf8, double, Align, Colour colour, bool,
            bool) override {
    Add({Shape::kText, x, y, 0, 0, colour, false, std::string(utf8)});
  }
  void Clip(double, double, double, double) override {}
  void Unclip() override {}
  void BeginGroup(const GroupInfo& info) override {
    groups.push_back({info, {}});
    open = true;
  }
  void EndGroup() override { open = false; }

  std::vector<Group> groups;

 private:
  void Add(Shape shape) {
    if (open) groups.back().shapes.push_back(std::move(shape));
  }
  bool open = false;
};

struct Life {
  const char* name;
  const char* birth;  // as stored
  const char* death;
  const char* christened = "";
  bool event = false;  // an event line, its year texts as birth and death
};

// The lives laid out by the chart layout as a chart of these rows, at 2026.
struct LaidOut {
  explicit LaidOut(const std::vector<Life>& lives, int years_per_space = 3) {
    drawn.settings.currentYear = 2026;
    drawn.settings.yearsPerSpace = years_per_space;
    drawn.chart.rows = chart::ChartRows(static_cast<int>(lives.size()) + 4);
    chart::ChartLayout layout(drawn.chart.rows, drawn.settings, options);
    EXPECT_TRUE(layout.FixYearRange({1790, 2026, 20}));
    layout.DrawScale();
    std::vector<chart::RowSource> sources;
    layout.sources = &sources;
    int row = 3;
    for (const Life& life : lives) {
      chart::RowSource source(
          life.event ? chart::RowSource::Kind::kEvent : chart::RowSource::Kind::kPerson, row,
          life.event ? 0 : row, life.event ? 0 : row - 2, life.name,
          std::string(chart::YearText(life.birth)), std::string(chart::YearText(life.death)));
      source.birthStored = life.birth;
      source.deathStored = life.death;
      source.christenedStored = life.christened;
      layout.RowRule(std::move(source));
      ++row;
    }
    drawn.chart.R = row - 1;
    drawn.scale = layout.Scale();
    for (chart::RowSource& source : sources) {
      drawn.entries.push_back(MakeEntry(std::move(source), [](std::int32_t) { return ""; }));
    }
  }
  Options options;
  DrawnChart drawn;
};

// The chart x of the canvas x of a whole picture.
double ChartX(const Picture& picture, double x) {
  return x - Picture::kMargin - picture.LeftWidth() + picture.Whole().x0;
}

// Every person row against its text chart row and its record.
void CheckEveryRow(const LaidOut& chart) {
  const DrawnChart& drawn = chart.drawn;
  const Picture picture(drawn, {});
  RecordingCanvas canvas;
  picture.Draw(canvas, picture.Whole());
  const double column_width = 6.0;  // points per column at every scale
  const chart::ChartScale& scale = drawn.scale;
  // The left edge of column c in chart x.
  const auto column_x = [&](int c) { return (c - scale.axisStart) * column_width; };
  std::size_t checked = 0;
  for (const ChartEntry& e : drawn.entries) {
    const chart::RowSource& row = e.source;
    SCOPED_TRACE(row.label + " " + row.birthStored + "-" + row.deathStored);
    const Group* group = nullptr;
    for (const Group& g : canvas.groups) {
      if (g.info.kind == "life" && g.info.code == std::to_string(row.code)) group = &g;
    }
    ASSERT_NE(group, nullptr);
    ++checked;
    bool named = false;
    const Shape* bar = nullptr;
    std::vector<double> marks, arrows;
    for (const Shape& s : group->shapes) {
      named = named || (s.type == Shape::kText && s.text == row.label);
      if (s.type == Shape::kRect && std::abs(s.h - Picture::kRowHeight * 0.42) < 1e-9 &&
          std::abs(s.colour.a - 0.85) < 1e-9) {
        EXPECT_EQ(bar, nullptr) << "two bars";
        bar = &s;
      }
      // A stroke, or the tip of a bef or aft angle.
      if (s.type == Shape::kLine && !s.dashed) marks.push_back(ChartX(picture, s.x));
      if (s.type == Shape::kCircle) marks.push_back(ChartX(picture, s.x));
      if (s.type == Shape::kTriangle) arrows.push_back(ChartX(picture, s.x));
    }
    EXPECT_TRUE(named) << "no name";
    const auto has_text = [&](const std::string& text) {
      return std::any_of(group->shapes.begin(), group->shapes.end(),
                         [&](const Shape& s) { return s.type == Shape::kText && s.text == text; });
    };
    // A person with no dates: the hollow mark with its dashed tail where the text chart put
    // the label, "no dates" in the years column and the hover text.
    const bool dashed = std::any_of(group->shapes.begin(), group->shapes.end(), [](const Shape& s) {
      return s.type == Shape::kLine && s.dashed;
    });
    EXPECT_EQ(dashed, e.undated);
    EXPECT_EQ(has_text("no dates"), e.undated);
    EXPECT_EQ(group->info.title.find("\nno dates") != std::string::npos, e.undated);
    if (e.undated) {
      const double x = std::max(picture.X(row.labelYear), 0.0);
      EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
                              [&](double at) { return std::abs(at - x) < 1e-6; }));
      if (row.labelColumn > scale.axisStart) {
        EXPECT_GE(x, column_x(row.labelColumn));
        EXPECT_LT(x, column_x(row.labelColumn + 1));
      }
    }
    // A christening in place of the birth: an estimate, open, at its year; named in the years
    // column and the hover text.
    if (row.christened) {
      EXPECT_TRUE(e.startUncertain);
      EXPECT_EQ(e.birthStored, "chr. " + row.christenedStored);
      EXPECT_TRUE(has_text("chr. " + std::string(chart::YearText(row.christenedStored)) +
                           " \u2013" + (row.endText.empty() ? "" : " " + row.endText)));
      EXPECT_NE(group->info.title.find("\nchristened " + row.christenedStored), std::string::npos);
    }
    // Each mark of the text is in the picture within its column, where its year puts it.
    using Kind = chart::RowMark::Kind;
    for (const chart::RowMark* mark : {&row.start, &row.end}) {
      const std::vector<double>& drawn_at = mark->kind == Kind::kRunsOn ? arrows : marks;
      if (mark->kind != Kind::kMark && mark->kind != Kind::kRunsOn) continue;
      const std::string_view text = drawn.chart.rows.Row(row.row);
      const char at_column = text[static_cast<std::size_t>(mark->column - 1)];
      // The text draws no christening.
      if (mark == &row.start && row.christened) {
        EXPECT_TRUE(at_column == ' ' || at_column == '.') << at_column;
      } else {
        EXPECT_NE(at_column, ' ');
      }
      const double x = picture.At(*mark);
      EXPECT_DOUBLE_EQ(x, picture.X(mark->year));
      EXPECT_GE(x, column_x(mark->column));
      EXPECT_LT(x, column_x(mark->column + 1));
      EXPECT_TRUE(std::any_of(drawn_at.begin(), drawn_at.end(),
                              [&](double at) { return std::abs(at - x) < 1e-6; }))
          << "no mark at the year " << mark->year;
    }
    // A bar joins two ends, each where the record places it, and covers the text's line.
    const double from = picture.At(row.start);
    const double to = picture.At(row.end);
    const bool two_ends = row.start.Placed() && row.end.Placed() && to > from;
    ASSERT_EQ(bar != nullptr, two_ends);
    if (bar) {
      EXPECT_NEAR(ChartX(picture, bar->x), from, 1e-6);
      EXPECT_NEAR(ChartX(picture, bar->x + bar->w), to, 1e-6);
    }
    if (row.lineFrom > 0) {
      ASSERT_NE(bar, nullptr) << "the text has a line, the picture no bar";
      EXPECT_LE(ChartX(picture, bar->x), column_x(row.lineFrom));
      EXPECT_GE(ChartX(picture, bar->x + bar->w), column_x(row.lineTo + 1));
    }
  }
  EXPECT_EQ(checked, drawn.entries.size());
}

TEST(Picture, EveryRowIsDrawnFromWhatTheRowRuleDecided) {
  const std::vector<Life> lives = {
      {"Plain", "12 MAR 1800", "1870"},
      {"Estimated", "abt 1820", "bef 1890"},
      {"Living", "1950", ""},
      {"Born 1894", "1894", ""},
      {"Only a death", "", "1880"},
      {"Born before the scale", "1100", "1850"},
      {"Died after the scale", "1850", "2100"},
      {"Died before birth", "1900", "1850"},
      {"Born this year", "2026", ""},
      {"Died last year", "1949", "2025"},
      {"Years out of the scale", "1100", "1700"},
      {"No dates after a birth", "", ""},
      {"Christened", "", "1832", "12 MAR 1758"},
      {"No dates after a christening", "", ""},
      {"Baptised, living", "", "", "abt 1990"},
      {"A birth and a christening", "1750", "1800", "1751"},
      {"Christened before the scale", "", "1800", "1100"},
  };
  for (const int years_per_space : {1, 2, 3}) {
    SCOPED_TRACE("years per space " + std::to_string(years_per_space));
    CheckEveryRow(LaidOut(lives, years_per_space));
  }
}

// Undated people in the first rows, before any label column was set, stand at the left edge
// of the scale, never outside the picture, and keep their names.
TEST(Picture, UndatedFirstRowsStandAtTheScalesLeftEdge) {
  const LaidOut chart({{"No dates", "", ""},
                       {"Nor here", "", ""},
                       {"Dated", "1850", "1900"},
                       {"No dates again", "", ""}});
  CheckEveryRow(chart);
  const Picture picture(chart.drawn, {});
  std::vector<double> undated;
  for (const PictureRow& row : picture.Rows()) {
    if (row.entry && row.undated) undated.push_back(row.undatedAt);
  }
  ASSERT_EQ(undated.size(), 3u);
  // Top to bottom: the last row (after Dated, at 1850), then the first two.
  EXPECT_DOUBLE_EQ(undated[0], picture.X(1850));
  EXPECT_EQ(undated[1], 0);
  EXPECT_EQ(undated[2], 0);
}

// The years column keeps the words the dates were stored with; an event of one year reads as
// that year.
TEST(Picture, TheYearsColumnReadsAsTheDatesWereStored) {
  struct Case {
    Life life;
    const char* years;
  };
  const Case cases[] = {
      {{"Plain", "12 MAR 1800", "1870"}, "1800\u20131870"},
      {{"Words", "abt 1747", "bef 1806"}, "abt 1747 \u2013 bef 1806"},
      {{"One word", "1801", "aft 1850"}, "1801 \u2013 aft 1850"},
      {{"Estimated", "est 1790", "cal 1850"}, "est 1790 \u2013 cal 1850"},
      {{"Open", "aft 1800", ""}, "aft 1800 \u2013"},
      {{"Only a death", "", "bef 1880"}, "\u2013 bef 1880"},
      {{"Living", "1950", ""}, "1950\u2013"},
      {{"Christened", "", "1832", "12 MAR 1758"}, "chr. 1758 \u2013 1832"},
      {{"No dates", "", ""}, "no dates"},
      {{"An event", "1869", "", "", true}, "1869"},
      {{"A one-year event", "1989", "1989", "", true}, "1989"},
      {{"A long event", "1939", "1945", "", true}, "1939\u20131945"},
  };
  std::vector<Life> lives;
  for (const Case& c : cases) lives.push_back(c.life);
  const LaidOut chart(lives);
  const Picture picture(chart.drawn, {});
  std::size_t checked = 0;
  for (const PictureRow& row : picture.Rows()) {
    if (!row.entry) continue;
    for (const Case& c : cases) {
      if (row.label == c.life.name) {
        EXPECT_EQ(row.years, c.years) << c.life.name;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, std::size(cases));
}

TEST(Picture, GenerationsAndSheetsHaveNames) {
  EXPECT_EQ(GenerationName(0), "");
  EXPECT_EQ(GenerationName(1), "parents");
  EXPECT_EQ(GenerationName(2), "grandparents");
  EXPECT_EQ(GenerationName(3), "great-grandparents");
  EXPECT_EQ(GenerationName(4), "2\u00d7 great-grandparents");
  EXPECT_EQ(GenerationName(11), "9\u00d7 great-grandparents");
  EXPECT_EQ(SheetColumn(0), "A");
  EXPECT_EQ(SheetColumn(25), "Z");
  EXPECT_EQ(SheetColumn(26), "AA");
  EXPECT_EQ(SheetColumn(27), "AB");
}

// Every row is named in the line style whatever marks the rows before it have, and no name is
// drawn over its own line or marks, nor outside the picture. Each order is a string of rows:
// n no dates, b born and died on the scale, o born before the scale, e only a death, l living,
// f born after and died before (the open ends), x died after the scale, w a long name living,
// a born before the scale and died after it (no room on either side of the line).
TEST(Picture, EveryNameIsDrawnClearOfItsOwnLine) {
  const std::pair<char, Life> kinds[] = {
      {'n', {"", "", ""}},         {'b', {"", "1850", "1900"}}, {'o', {"", "1100", "1850"}},
      {'e', {"", "", "1880"}},     {'l', {"", "1950", ""}},     {'f', {"", "aft 1800", "bef 1870"}},
      {'x', {"", "1990", "2100"}}, {'w', {"", "2001", ""}},     {'a', {"", "1100", "2100"}},
  };
  const char* orders[] = {"nnb",  "nnnnl", "onnb", "ennn", "bnbn", "lnnn", "fnfn", "nxnw",
                          "wwnn", "nnnn",  "oooo", "xenf", "nwow", "anan", "nnab"};
  TextMeasure measure;
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    std::vector<std::string> names;
    std::vector<Life> lives;
    for (const char* k = order; *k; ++k) {
      for (const auto& [letter, life] : kinds) {
        if (letter != *k) continue;
        names.push_back(
            std::string(*k == 'w' ? "Maria Anna von Hohenzollern-Sigmaringen " : "Person ") +
            std::to_string(names.size() + 1));
        lives.push_back(life);
      }
    }
    for (std::size_t i = 0; i < lives.size(); ++i) lives[i].name = names[i].c_str();
    const LaidOut chart(lives);
    CheckEveryRow(chart);
    const Picture picture(chart.drawn, {});
    RecordingCanvas canvas;
    const PageWindow whole = picture.Whole();
    picture.Draw(canvas, whole);
    const double left = Picture::kMargin + picture.LeftWidth();
    const double right = left + whole.x1 - whole.x0;
    std::size_t named = 0;
    for (const Group& g : canvas.groups) {
      if (g.info.kind != "life") continue;
      const Shape* name = nullptr;
      double from = 1e9, to = -1e9;  // what the row draws besides its texts
      for (const Shape& s : g.shapes) {
        if (s.type == Shape::kText && s.text == g.info.name) name = &s;
        if (s.type == Shape::kRect || s.type == Shape::kLine) {
          from = std::min({from, s.x, s.x + s.w});
          to = std::max({to, s.x, s.x + s.w});
        }
        if (s.type == Shape::kCircle) {
          from = std::min(from, s.x - s.w);
          to = std::max(to, s.x + s.w);
        }
        if (s.type == Shape::kTriangle) from = std::min(from, s.x), to = std::max(to, s.x + 6);
      }
      ASSERT_NE(name, nullptr) << g.info.name;
      ++named;
      const double width = measure.Width(name->text, Picture::kNameSize);
      EXPECT_TRUE(name->x + width <= from + 0.01 || name->x >= to - 0.01)
          << g.info.name << ": " << name->x << "-" << name->x + width << " over " << from << "-"
          << to;
      EXPECT_GE(name->x, left - 0.01) << g.info.name;
      EXPECT_LE(name->x + width, right + 0.01) << g.info.name;
    }
    EXPECT_EQ(named, lives.size());
  }
}

// The sheets of a chart: every sheet printed holds some of it, every row is named on some
// sheet, each sheet is named by its place in the grid; a chart a little too tall for one sheet
// is shrunk onto it, one that would need more than the least scale is not.
TEST(Picture, SheetsAreTheFewestAndNoneIsEmpty) {
  std::vector<std::string> names;
  std::vector<Life> lives;
  const Life kinds[] = {{"", "1800", "1870"}, {"", "1100", "1850"}, {"", "1950", ""},
                        {"", "", ""},         {"", "1700", "1720"}, {"", "abt 1810", "bef 1860"}};
  for (int i = 0; i < 150; ++i) {
    names.push_back("Person " + std::to_string(i + 1));
    lives.push_back(kinds[i % std::size(kinds)]);
  }
  // The early rows lie to the left, the late ones to the right: the sheets of the top right
  // and the bottom left hold nothing.
  for (int i = 0; i < 150; ++i) {
    lives[static_cast<std::size_t>(i)].name = names[static_cast<std::size_t>(i)].c_str();
    if (i < 50)
      lives[static_cast<std::size_t>(i)] = {names[static_cast<std::size_t>(i)].c_str(), "1960", ""};
    if (i >= 90)
      lives[static_cast<std::size_t>(i)] = {names[static_cast<std::size_t>(i)].c_str(), "1791",
                                            "1795"};
  }
  const LaidOut chart(lives, 1);
  const Picture picture(chart.drawn, {});
  const Sheets sheets = picture.Paginate(595.28, 841.89);
  EXPECT_GT(sheets.across, 1);
  EXPECT_GT(sheets.down, 1);
  EXPECT_LT(sheets.pages.size(), static_cast<std::size_t>(sheets.across * sheets.down));
  std::set<std::string> named, footers;
  for (const PageWindow& page : sheets.pages) {
    RecordingCanvas canvas;
    picture.Draw(canvas, page);
    const double left = Picture::kMargin + picture.LeftWidth();
    const double right = left + page.x1 - page.x0;
    bool holds = false;
    for (const Group& g : canvas.groups) {
      if (g.info.kind != "life") continue;
      for (const Shape& s : g.shapes) {
        if (s.type == Shape::kText && s.text == g.info.name) named.insert(s.text);
        const bool drawn_inside = s.type != Shape::kText && s.x >= left && s.x <= right;
        holds = holds || drawn_inside || (s.type == Shape::kText && s.text == g.info.name);
      }
    }
    EXPECT_TRUE(holds) << page.footer;
    // Trim marks on every sheet, and a dashed glue mark at top and bottom toward each
    // printed neighbour.
    const auto trim = std::find_if(canvas.groups.begin(), canvas.groups.end(),
                                   [](const Group& g) { return g.info.kind == "trim"; });
    ASSERT_NE(trim, canvas.groups.end()) << page.footer;
    const auto glue = std::count_if(trim->shapes.begin(), trim->shapes.end(),
                                    [](const Shape& s) { return s.dashed; });
    EXPECT_EQ(glue, 2 * (int{page.leftPrinted} + int{page.rightPrinted})) << page.footer;
    EXPECT_EQ(page.footer.find("sheet " + SheetColumn(page.column) + std::to_string(page.row + 1) +
                               " of " + std::to_string(sheets.across) + "\u00d7" +
                               std::to_string(sheets.down)),
              0u)
        << page.footer;
    footers.insert(page.footer.substr(0, page.footer.find(" of ")));
  }
  EXPECT_EQ(footers.size(), sheets.pages.size());
  EXPECT_EQ(named.size(), lives.size());

  // Just too tall for a sheet: shrunk onto one. Far too tall: not shrunk.
  const LaidOut few(std::vector<Life>(30, Life{"A life", "1800", "1870"}));
  const Picture small(few.drawn, {});
  const double tall = small.PageHeight(small.Whole()) - Picture::ChecksHeight(0);
  const Sheets shrunk = small.Paginate(600, tall * 0.92);
  EXPECT_EQ(shrunk.pages.size(), 1u);
  EXPECT_NEAR(shrunk.scale, 0.92, 0.011);
  const Sheets kept = small.Paginate(600, tall * 0.8);
  EXPECT_EQ(kept.scale, 1);
  EXPECT_EQ(kept.pages.size(), 2u);
}

}  // namespace
}  // namespace zt::render
