// Names as written in the text and the pictures, over rows laid out by the chart's own layout:
// the UTF-8 text puts a written name in its label's columns or beside them where the row has
// room (keeping the stored form where it has none), and a picture drawn here draws a name no
// font shows as stored, and says so.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "platform/cp437.h"
#include "render/picture.h"
#include "render/text_chart.h"
#include "toolkit/options.h"

namespace zt::render {
namespace {

struct Person {
  std::string stored;   // the record's name (CP437)
  std::string written;  // as the family wrote it (UTF-8)
  const char* birth;
  const char* death;
};

// The people as rows of one chart (codes from 1, in row order), each named as written.
struct Charted {
  Charted(const std::vector<Person>& people, int name_style, int show_years) {
    drawn.settings.currentYear = 2026;
    drawn.settings.nameStyle = name_style;
    drawn.settings.showYears = show_years;
    drawn.settings.axisStart = show_years == 1 ? 50 : 41;
    drawn.settings.showDots = 0;
    drawn.chart.rows = chart::ChartRows(static_cast<int>(people.size()) + 4);
    chart::ChartLayout layout(drawn.chart.rows, drawn.settings, options);
    int longest = 0;
    for (const Person& p : people) longest = std::max(longest, static_cast<int>(p.stored.size()));
    EXPECT_TRUE(layout.FixYearRange({1850, 2000, longest}));
    layout.DrawScale();
    std::vector<chart::RowSource> sources;
    layout.sources = &sources;
    std::map<std::int32_t, std::string> written;
    int row = 3;
    for (const Person& p : people) {
      chart::RowSource source(chart::RowSource::Kind::kPerson, row, row - 2, row - 2, p.stored,
                              p.birth, p.death);
      written[row - 2] = p.written;
      layout.RowRule(std::move(source));
      ++row;
    }
    drawn.chart.R = row - 1;
    drawn.chart.L = layout.L;
    drawn.scale = layout.Scale();
    for (chart::RowSource& source : sources) {
      drawn.entries.push_back(MakeEntry(
          std::move(source), [](std::int32_t) { return std::string(); },
          [&](std::int32_t code, std::string_view) { return written[code]; }));
    }
  }
  // The text's line of a chart row (the strip's lines run from the last row up).
  std::string Line(const std::string& text, int row) const {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.at(static_cast<std::size_t>(3 + drawn.chart.R - row));
  }
  Options options;
  DrawnChart drawn;
};

// Columns as a terminal counts them, for the names of these tests.
std::size_t Columns(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    // U+3000 to U+DFFF (kana, ideographs, hangul) are two columns here; nothing else is.
    n += c >= 0xE3 && c <= 0xED ? 2 : 1;
  }
  return n;
}

TEST(WrittenText, ANameAsWrittenTakesItsLabelsColumnsOrTheRoomBesideThem) {
  struct Case {
    const char* what;
    int style;
    int years;
    Person person;
    std::string row_holds;  // what the row shows, just before the birth mark (style 2) or from
                            // column 1 (style 1)
  } cases[] = {
      {"same width", 2, 1, {"Anna Orlova", "Анна Орлова", "1900", "1950"}, "Анна Орлова ├"},
      {"narrower, right-aligned",
       2,
       1,
       {"Shan [Ben] Tai Lang", "山本 太郎", "1900", "1950"},
       "          山本 太郎 ├"},
      {"narrower, left-aligned",
       1,
       1,
       {"Shan [Ben] Tai Lang", "山本 太郎", "1900", "1950"},
       "山本 太郎          "},
      {"wider, over the blanks before it",
       2,
       0,
       {"Maria von Stein", "Maria Theresia von Stein", "1990", ""},
       " Maria Theresia von Stein ├"},
      {"wider, no room beside the years",
       1,
       1,
       {"Maria von Stein", "Maria Theresia von Stein", "1900", "1950"},
       "Maria von Stein 1900-1950"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Charted chart({c.person}, c.style, c.years);
    const std::string text = TextChart(chart.drawn, 0, false);
    const std::string line = chart.Line(text, 3);
    EXPECT_NE(line.find(c.row_holds), std::string::npos) << line;
    if (c.style == 1) {
      EXPECT_EQ(line.rfind(c.row_holds, 0), 0u) << line;
    }
    // Every line of the strip is as wide as the scale's.
    EXPECT_EQ(Columns(line), Columns(chart.Line(text, 1))) << line;
    // The CP437 text is the records' own.
    EXPECT_NE(TextChart(chart.drawn, 0, true).find(c.person.stored), std::string::npos);
  }
}

TEST(WrittenText, AWideLetterCutByAStripsEdgeLeavesItsColumnsBlank) {
  const Charted chart({{"Yamamoto Taro", "山本 太郎", "1900", "1950"}}, 2, 0);
  const std::string whole = chart.Line(TextChart(chart.drawn, 0, false), 3);
  const std::size_t at = whole.find("山本");
  ASSERT_NE(at, std::string::npos) << whole;
  // A strip that ends between the two columns of 山.
  const int width = static_cast<int>(Columns(whole.substr(0, at))) + 1;
  const std::string text = TextChart(chart.drawn, width, false);
  std::istringstream in(text);
  int cut = 0;
  std::size_t strip_width = 0;  // of the strip's scale line
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line == " ") {
      strip_width = 0;
      continue;
    }
    if (strip_width == 0) strip_width = Columns(line);
    // The first strip's row ends with 山's column blank, not a letter reaching past it.
    EXPECT_EQ(Columns(line), strip_width) << line;
    EXPECT_LE(Columns(line), static_cast<std::size_t>(width)) << line;
    // The second strip begins with the column 山 left blank.
    if (line.find("本 太郎") != std::string::npos) {
      EXPECT_EQ(line.find("山"), std::string::npos) << line;
      EXPECT_EQ(line.rfind(" 本 太郎", 0), 0u) << line;
      ++cut;
    }
  }
  EXPECT_EQ(cut, 1) << text;
}

TEST(WrittenPicture, ANameNoFontShowsIsDrawnAsStoredHereAndKeptForAnotherMachine) {
  // U+0378 is no character: no font has a glyph for it.
  const std::string nowhere = "Anna \u0378\u0378";
  TextMeasure measure;
  EXPECT_GT(measure.UnknownGlyphs(nowhere), 0);
  EXPECT_EQ(measure.UnknownGlyphs("Anna Wa\u0142\u0119sa"), 0);
  const Charted chart({{"Anna Walesa", "Anna Wa\u0142\u0119sa", "1900", "1950"},
                       {"Anna XX", nowhere, "1905", "1960"}},
                      2, 1);
  const auto labels = [](const Picture& picture) {
    std::vector<std::string> out;
    for (const PictureRow& row : picture.Rows()) {
      if (row.entry) out.push_back(row.label);
    }
    return out;
  };
  PictureOptions here;
  here.drawnHere = true;
  const Picture drawn_here(chart.drawn, here);
  EXPECT_EQ(labels(drawn_here), (std::vector<std::string>{"Anna XX", "Anna Wa\u0142\u0119sa"}));
  EXPECT_NE(drawn_here.FontNote().find("1 name is drawn as stored"), std::string::npos)
      << drawn_here.FontNote();
  EXPECT_NE(drawn_here.FontNote().find("(install fonts-noto-core)"), std::string::npos)
      << drawn_here.FontNote();
  const Picture elsewhere(chart.drawn, {});
  EXPECT_EQ(labels(elsewhere), (std::vector<std::string>{nowhere, "Anna Wa\u0142\u0119sa"}));
  EXPECT_EQ(elsewhere.FontNote(), "");
}

}  // namespace
}  // namespace zt::render
