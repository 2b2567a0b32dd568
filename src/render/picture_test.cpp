// The picture drawn from what the row rule decided: rows laid out by the chart's own layout at
// a fixed current year, drawn onto a canvas that records the shapes of each row, and every
// row held against its text: each mark the text drew stands in the picture within that
// column, the bar covers the text's line, and each row has its name.
#include "render/picture.h"

#include <gtest/gtest.h>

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
      chart::RowSource source(chart::RowSource::Kind::kPerson, row, row, row - 2, life.name,
                              std::string(chart::YearText(life.birth)),
                              std::string(chart::YearText(life.death)));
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
  return x - Picture::kMargin - picture.LeftWidth();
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
      if (s.type == Shape::kLine && s.w == 0) marks.push_back(ChartX(picture, s.x));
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
      EXPECT_TRUE(has_text("chr. " + std::string(chart::YearText(row.christenedStored)) + "\u2013" +
                           row.endText));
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

}  // namespace
}  // namespace zt::render
