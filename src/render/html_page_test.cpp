// The web page over a hand-made chart: a text of the data stays text wherever the page holds
// it (the picture, the script's data block), so no name can close an element or add a script.
#include "render/html_page.h"

#include <gtest/gtest.h>

#include <string>

// (The leak checker is told of fontconfig's caches by picture_test.cpp, in the same program.)

namespace zt::render {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(HtmlChart, ANameThatLooksLikeMarkupStaysText) {
  const std::string names[] = {"Ann </script><script>alert(1)</script>", "Eva <!-- & \"Co\""};
  DrawnChart drawn;
  drawn.settings.currentYear = 2026;
  drawn.scale.firstYear = 1700;
  drawn.scale.lastYear = 1800;
  drawn.scale.yearsPerSpace = 3;
  drawn.chart.R = 4;
  drawn.personName = names[0];
  for (int row = 3; row <= 4; ++row) {
    ChartEntry e;
    e.source = chart::RowSource{
        chart::RowSource::Kind::kPerson, row, row, row - 2, names[row - 3], "1720", "1790"};
    e.source.start = {chart::RowMark::Kind::kMark, 1720, 7};
    e.source.end = {chart::RowMark::Kind::kMark, 1790, 30};
    e.birthStored = "1720";
    e.deathStored = "1790";
    e.startYear = 1720;
    e.endYear = 1790;
    drawn.entries.push_back(e);
  }
  const Picture picture(drawn, {});
  const std::string page = HtmlChart(picture);
  // The page's own elements only: the data block and the script, each opened and closed once.
  EXPECT_EQ(Count(page, "<script"), 2u);
  EXPECT_EQ(Count(page, "</script>"), 2u);
  EXPECT_EQ(Count(page, "<!--"), 0u);
  EXPECT_EQ(Count(page, "alert(1)"), Count(page, "&lt;/script&gt;&lt;script&gt;alert(1)") +
                                         Count(page, "\\u003c/script>\\u003cscript>alert(1)"));
  // The data block names both rows, the second (number 2) as the father of the first.
  const std::size_t data = page.find("id=\"chart-data\">");
  ASSERT_NE(data, std::string::npos);
  const std::string block = page.substr(data, page.find("</script>", data) - data);
  EXPECT_NE(block.find("\"Ann \\u003c/script>\\u003cscript>alert(1)\\u003c/script>\""),
            std::string::npos);
  EXPECT_NE(block.find("\"Eva \\u003c!-- & \\\"Co\\\"\""), std::string::npos);
  EXPECT_NE(block.find("father of Ann \\u003c/script>\\u003cscript>"), std::string::npos) << block;
}

}  // namespace
}  // namespace zt::render
