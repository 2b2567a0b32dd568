// The chart as a picture: the rows of the chart laid out in points (years across, one band per
// chart row, the oldest generation at the top as the printout has it), and drawn page by page
// onto a canvas. Every picture format draws this one layout.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/drawn_chart.h"

namespace zt::render {

struct PictureOptions {
  bool numbers = false;                // ancestor numbers beside the names
  int markYear = 0;                    // 0: no year marked
  std::vector<ChartWarning> warnings;  // marked on their rows
  // Drawn on this machine (PDF, PNG): a name no font here shows is drawn as stored instead of
  // as boxes, and FontNote says so. A picture another machine draws (SVG, the web page) keeps
  // every name as written.
  bool drawnHere = false;
};

// One drawn row of the picture.
struct PictureRow {
  const ChartEntry* entry = nullptr;
  double top = 0;          // of the row's band, from the top of the body
  double barFrom = 0;      // chart x of the bar (or the single mark) ...
  double barTo = 0;        // ... and its end; barFrom == barTo: a single mark
  bool hasStart = false;   // a start mark is drawn (the start year is inside the scale)
  bool hasEnd = false;     // an end mark is drawn
  bool runsOn = false;     // living: the bar runs to the right edge with an arrow
  bool openStart = false;  // born before the scale begins: the bar comes in from the left edge
  bool openEnd = false;    // died after the scale ends: the bar runs out at the right edge
  bool undated = false;    // a person with no dates: the "no dates" mark ...
  double undatedAt = 0;    // ... at this chart x
  double nameRight = 0;    // chart x the name ends against: left of the line (the line style)
  double nameX = 0;        // chart x where the name starts, clear of its own line and marks
  double nameWidth = 0;
  double markFrom = 0;     // chart x of the row's line and marks ...
  double markTo = 0;       // ... and their end
  std::string label;       // the name as drawn (UTF-8, with the number when asked)
  std::string years;       // the years column text
  int age = -1;            // age in the marked year, -1 when not alive then
  std::string generation;  // a gap row above a generation: its name ("grandparents")
  bool warned = false;
  std::vector<std::string> warnings;  // the --check warnings of this row (UTF-8)
};

// A part of the picture shown on one page: chart x from x0 to x1, body rows from row to
// row + rows - 1 (indices into Rows()), and the warnings listed below them.
struct PageWindow {
  double x0 = 0, x1 = 0;
  std::size_t rowFrom = 0, rowCount = 0;
  std::size_t checkFrom = 0, checkCount = 0;
  int column = 0, row = 0;  // the sheet's place in the grid the chart is cut into (0 based)
  std::string footer;       // how the sheet is named in its footer ("sheet B2 of 3×2 · ...")
  bool trimMarks = false;   // one sheet of several: marks to trim and glue by
  bool leftPrinted = false, rightPrinted = false;  // the sheets beside it are printed
};

// The chart cut into sheets of one paper: the sheets printed (a sheet the chart leaves empty is
// not), each drawn at scale; the grid is across x down sheets.
struct Sheets {
  double scale = 1;
  int across = 1, down = 1;
  std::vector<PageWindow> pages;
};

// "parents", "grandparents", "great-grandparents", "2× great-grandparents", ... for generation
// 1, 2, 3, 4, ...; empty for the root's own generation.
std::string GenerationName(int generation);
// "A", "B", ..., "Z", "AA", ... for a column of sheets counted from 0.
std::string SheetColumn(int column);

class Picture {
 public:
  Picture(const DrawnChart& drawn, PictureOptions options);

  static constexpr double kMargin = 24;        // around the page
  static constexpr double kRowHeight = 13;     // one chart row
  static constexpr double kNameSize = 8;       // names
  static constexpr double kSmallSize = 6.5;    // years, scale, footer
  static constexpr double kHeaderHeight = 40;  // title and the year scale above the rows
  static constexpr double kFooterHeight = 46;  // the year scale below, the legend, the footer
  static constexpr double kCheckLine = 9;      // one listed warning
  static constexpr double kOverlap = 12;       // chart x a sheet repeats of the one to its left
  static constexpr double kLeastScale = 0.85;  // the most sheets are shrunk to save a sheet
  static constexpr double kLegendWidth = 290;  // the legend's two lines

  // The chart x of a year (0 at the first year of the scale).
  double X(double year) const { return (year - first_) * perYear_; }
  // The chart x of what the row rule decided for an end of a life: its year, or the edge of
  // the scale it lies beyond.
  double At(const chart::RowMark& mark) const;
  double ChartWidth() const { return X(last_); }
  // Chart x before the first year the picture keeps for names with no room beside their line.
  double Lead() const { return lead_; }
  double LeftWidth() const { return left_; }  // the column repeated on every page
  std::vector<int> Ticks() const;             // the years the scale labels
  double BodyHeight(std::size_t rows) const { return kRowHeight * static_cast<double>(rows); }
  const std::vector<PictureRow>& Rows() const { return rows_; }  // top to bottom, gaps included
  // The page of the whole picture.
  PageWindow Whole() const;
  double PageWidth(const PageWindow& w) const;
  double PageHeight(const PageWindow& w) const {
    return 2 * kMargin + kHeaderHeight + BodyHeight(w.rowCount) + kFooterHeight +
           ChecksHeight(w.checkCount);
  }
  // The height of a list of count warnings.
  static double ChecksHeight(std::size_t count) {
    return count == 0 ? 0 : kCheckLine * static_cast<double>(count + 1) + 4;
  }
  // The sheets of a paper of width x height points, across and then down: the fewest, the
  // chart shrunk (to kLeastScale at most) when that saves one, every sheet holding some of it,
  // with the warnings listed on the last.
  Sheets Paginate(double width, double height) const;

  // Draws one window at the page's top left corner.
  void Draw(Canvas& canvas, const PageWindow& window) const;

  const DrawnChart& Drawn() const { return drawn_; }
  const std::string& Title() const { return title_; }
  const std::string& MarkSummary() const { return markSummary_; }
  // The line that tells of names drawn as stored for want of a font, naming the scripts and
  // the packages that have one; empty when every name is drawn as written.
  std::string FontNote() const;

 private:
  // The chart sheets of pages of w x h points of content, or none when it does not fit.
  Sheets Cut(double w, double h) const;
  // How much of the chart a sheet holds: 0 for none (a sliver of a line, or parts of names
  // cut by its edges, is none).
  double Content(const PageWindow& w) const;
  void DrawScale(Canvas& canvas, const PageWindow& w, double baseline, bool above) const;
  void DrawRow(Canvas& canvas, const PageWindow& w, const PictureRow& row, double y) const;
  // A text as written, or its stored form where it is drawn here and no font shows it.
  std::string Shown(const std::string& written, const std::string& stored);
  void DrawLegend(Canvas& canvas, double x, double baseline) const;
  void DrawSheetMarks(Canvas& canvas, const PageWindow& w, double top, double bottom) const;

  const DrawnChart& drawn_;
  PictureOptions options_;
  TextMeasure measure_;
  int first_ = 0, last_ = 0;  // the year range of the scale
  double perYear_ = 2;        // points per year
  double left_ = 0;           // the width of the years (and, left style, names) column
  double lead_ = 0;           // chart x kept before the first year for names
  double yearsWidth_ = 0;
  std::vector<PictureRow> rows_;
  std::string title_;                // "Ancestors of ..."
  std::string markSummary_;          // "In 1900: 12 of 40 ancestors alive"
  std::vector<std::string> checks_;  // the warnings listed, each with the row's name
  std::string rootName_;             // the root's name as drawn
  std::set<std::string> fellBack_;   // texts drawn as stored for want of a font
  std::set<MissingScript> missingScripts_;
};

}  // namespace zt::render
