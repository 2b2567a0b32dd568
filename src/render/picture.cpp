// The chart as a picture.
#include "render/picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "chart/chart_layout.h"
#include "platform/cp437.h"

namespace zt::render {
namespace {

constexpr Colour kInk{0.1, 0.1, 0.12};
constexpr Colour kGrid{0.82, 0.84, 0.88};
constexpr Colour kScaleInk{0.35, 0.37, 0.42};
constexpr Colour kEventBar{0.55, 0.55, 0.6};
constexpr Colour kEventBand{1.0, 0.98, 0.9};
constexpr Colour kWarn{0.8, 0.1, 0.1};
constexpr Colour kMark{0.75, 0.15, 0.35};
// One hue per generation, repeating; the bands alternate between two light greys.
constexpr Colour kGenerations[] = {{0.17, 0.40, 0.69}, {0.20, 0.56, 0.35}, {0.80, 0.45, 0.10},
                                   {0.55, 0.27, 0.62}, {0.10, 0.55, 0.60}, {0.70, 0.22, 0.22},
                                   {0.45, 0.45, 0.15}, {0.35, 0.35, 0.70}};
constexpr Colour kBands[] = {{0.95, 0.96, 0.98}, {1, 1, 1}};
constexpr double kUndatedTail = 14;  // the dashed tail of the "no dates" mark

Colour Faded(Colour c, double a) {
  return {c.r, c.g, c.b, a};
}

// One end of the years column: the year as the row rule read it, with the word the stored
// date starts with ("abt 1747"); empty for no year.
std::string YearEnd(const std::string& stored, const std::string& year_text, int year) {
  if (year < 1) return {};
  const std::string word = DateWord(stored);
  return (word.empty() ? "" : word + " ") + Cp437ToUtf8(year_text);
}

std::string YearsText(const ChartEntry& e) {
  if (e.source.withheld) return "living";  // their years are kept private
  if (e.undated) return "no dates";
  const std::string start = e.source.christened
                                ? "chr. " + Cp437ToUtf8(chart::YearText(e.source.christenedStored))
                                : YearEnd(e.source.birthStored, e.source.startText, e.startYear);
  const std::string end = YearEnd(e.source.deathStored, e.source.endText, e.endYear);
  // An event of one year reads as that year.
  if (e.source.kind == chart::RowSource::Kind::kEvent &&
      (end.empty() || end == start || start.empty())) {
    return start.empty() ? end : start;
  }
  // A dash between words needs room to read: "abt 1747 – bef 1806", "1800–1870".
  const bool words = start.find(' ') != std::string::npos || end.find(' ') != std::string::npos;
  return start + (words && !start.empty() ? " " : "") + "\u2013" +
         (words && !end.empty() ? " " : "") + end;
}

// mm-dd-yyyy as the clock gives it, written yyyy-mm-dd.
std::string IsoDate(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return date;
  return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
}

std::string Hover(const ChartEntry& e) {
  std::string text = e.name;
  if (e.source.kind == chart::RowSource::Kind::kPerson) {
    text += " (code " + std::to_string(e.source.code);
    if (const std::string number = ShownNumber(e.source); !number.empty()) {
      text += ", number " + number;
    }
    text += ")";
    if (!e.source.relation.empty()) text += "\n" + Cp437ToUtf8(e.source.relation);
    auto line = [&](const char* what, const std::string& date, const std::string& place) {
      if (date.empty() && place.empty()) return;
      text += std::string("\n") + what + " " + Cp437ToUtf8(date);
      if (!place.empty()) text += (date.empty() ? "" : ", ") + place;
    };
    if (e.source.christened) {
      line("christened", e.source.christenedStored, e.birthPlace);
    } else {
      line("born", e.birthStored, e.birthPlace);
    }
    line("died", e.deathStored, e.deathPlace);
    if (e.living) text += "\nliving";
    if (e.undated) text += "\nno dates";
  } else {
    text += "\n" + Cp437ToUtf8(e.birthStored) + "\u2013" + Cp437ToUtf8(e.deathStored);
  }
  return text;
}

constexpr double kSliver = 4;   // chart x of a row a sheet must hold to be printed
constexpr double kArrow = 6;    // the living arrow's length
constexpr double kNameGap = 5;  // between a name and its line or marks

}  // namespace

std::string GenerationName(int generation) {
  switch (generation) {
    case 0:
      return {};
    case 1:
      return "parents";
    case 2:
      return "grandparents";
    case 3:
      return "great-grandparents";
    default:
      return std::to_string(generation - 2) + "\u00d7 great-grandparents";
  }
}

std::string SheetColumn(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

Picture::Picture(const DrawnChart& drawn, PictureOptions options)
    : drawn_(drawn), options_(std::move(options)) {
  first_ = drawn.scale.firstYear;
  last_ = drawn.scale.lastYear;
  perYear_ = 6.0 / std::max(drawn.scale.yearsPerSpace, 1);
  rootName_ = Shown(drawn.personText.empty() ? Cp437ToUtf8(drawn.personName) : drawn.personText,
                    Cp437ToUtf8(drawn.personName));
  title_ = ChartTitle(drawn, rootName_);

  std::map<int, const ChartEntry*> by_row;
  for (const ChartEntry& e : drawn.entries) by_row[e.source.row] = &e;
  std::map<int, std::vector<std::string>> warned_rows;
  for (const ChartWarning& w : options_.warnings) {
    warned_rows[w.row].push_back(w.text);
    checks_.push_back("\u26a0 " + w.text);
  }

  double names_width = 0;
  const int mark = options_.markYear;
  std::set<std::int32_t> persons, alive;
  for (int r = drawn.chart.R; r >= 3; --r) {
    PictureRow row;
    const auto found = by_row.find(r);
    if (found != by_row.end()) {
      const ChartEntry& e = *found->second;
      row.entry = &e;
      const int s = e.startYear;
      const int d = e.endYear;
      // What the row rule decided, in points: each end where its year lies on the scale, an
      // end beyond the scale at that edge. The bar joins the two ends when there are two.
      using Kind = chart::RowMark::Kind;
      const chart::RowMark& start = e.source.start;
      const chart::RowMark& end = e.source.end;
      row.hasStart = start.kind == Kind::kMark;
      row.hasEnd = end.kind == Kind::kMark;
      row.runsOn = end.kind == Kind::kRunsOn;
      row.openStart = start.kind == Kind::kBeforeScale || start.kind == Kind::kAfterScale;
      row.openEnd = end.kind == Kind::kBeforeScale || end.kind == Kind::kAfterScale;
      if (start.Placed() || end.Placed()) {
        row.barFrom = At(start.Placed() ? start : end);
        row.barTo = At(end.Placed() ? end : start);
      } else {
        row.barFrom = row.barTo = -1;
      }
      // A row with neither end stands where the text chart puts its label: at the year of the
      // label column the row rule took from the row before (never left of the scale).
      row.undated = e.undated;
      row.undatedAt = std::clamp(X(e.source.labelYear), 0.0, ChartWidth());
      const double label_at = start.Placed() ? At(start) : end.Placed() ? At(end) : row.undatedAt;
      row.nameRight = std::min(label_at - kNameGap, ChartWidth());
      row.label = Shown(e.name, Cp437ToUtf8(e.source.label));
      const bool person = e.source.kind == chart::RowSource::Kind::kPerson;
      if (const std::string number = ShownNumber(e.source); options_.numbers && !number.empty()) {
        row.label = "[" + number + "] " + row.label;
      }
      row.years = YearsText(e);
      if (const auto warned = warned_rows.find(r); warned != warned_rows.end()) {
        row.warned = true;
        row.warnings = warned->second;
      }
      if (mark > 0 && person) {
        persons.insert(e.source.code);
        if (s > 0 && s <= mark && (d >= mark || (d == 0 && e.living))) {
          row.age = mark - s;
          alive.insert(e.source.code);
        }
      }
      row.nameWidth = measure_.Width(row.label, kNameSize);
      names_width = std::max(names_width, row.nameWidth);
      // The line style's name: left of its line; with no room there, after the line's end;
      // with no room there either, left of the line still, in the lead the picture keeps
      // before its first year. Never over its own line or marks.
      const double line_end = row.undated       ? row.undatedAt + kUndatedTail
                              : row.barFrom < 0 ? label_at
                                                : std::max(row.barTo, label_at);
      const double after = line_end + (row.runsOn ? kArrow : 0) + kNameGap + 2;
      if (row.nameRight - row.nameWidth >= 0 || after + row.nameWidth > ChartWidth()) {
        row.nameX = row.nameRight - row.nameWidth;
      } else {
        row.nameX = after;
      }
      row.markFrom = row.undated ? row.undatedAt : std::max(row.barFrom, 0.0);
      row.markTo = line_end + (row.runsOn ? kArrow : 0);
      if (drawn.settings.nameStyle == 2) lead_ = std::max(lead_, -row.nameX);
    }
    rows_.push_back(std::move(row));
  }
  // Each generation named in the gap above it; the oldest is given one at the top.
  if (!rows_.empty() && rows_.front().entry &&
      rows_.front().entry->source.kind == chart::RowSource::Kind::kPerson &&
      rows_.front().entry->generation > 0) {
    rows_.insert(rows_.begin(), PictureRow{});
  }
  for (std::size_t i = 0; i + 1 < rows_.size(); ++i) {
    const ChartEntry* below = rows_[i + 1].entry;
    if (rows_[i].entry || !below || below->source.kind != chart::RowSource::Kind::kPerson) continue;
    const ChartEntry* above = i > 0 ? rows_[i - 1].entry : nullptr;
    if (above && above->generation == below->generation) continue;
    rows_[i].generation = GenerationName(below->generation);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].top = kRowHeight * static_cast<double>(i);
  if (lead_ > 0) lead_ += 2;

  double years_width = measure_.Width("0000\u20130000", kSmallSize);
  for (const PictureRow& row : rows_) {
    if (row.entry) years_width = std::max(years_width, measure_.Width(row.years, kSmallSize));
  }
  yearsWidth_ = drawn.settings.showYears == 1 ? years_width + 8 : 0;
  left_ = yearsWidth_ + (drawn.settings.nameStyle == 1 ? names_width + 10 : 0);
  if (mark > 0) {
    markSummary_ = "In " + std::to_string(mark) + ": " + std::to_string(alive.size()) + " of " +
                   std::to_string(persons.size()) + " " + drawn.cut.persons + " alive";
  }
}

std::string Picture::Shown(const std::string& written, const std::string& stored) {
  if (!options_.drawnHere || written == stored || measure_.Shows(written)) return written;
  fellBack_.insert(written);
  missingScripts_.insert(measure_.MissingScriptOf(written));
  return stored;
}

std::string Picture::FontNote() const {
  if (fellBack_.empty()) return {};
  std::set<std::string> packages;
  std::string scripts;
  for (const MissingScript& m : missingScripts_) {
    scripts += (scripts.empty() ? "" : ", ") + m.script;
    packages.insert(m.package);
  }
  std::string install;
  for (const std::string& p : packages) install += (install.empty() ? "" : " ") + p;
  return "no font here shows " + scripts + ": " + std::to_string(fellBack_.size()) +
         (fellBack_.size() == 1 ? " name is" : " names are") + " drawn as stored (install " +
         install + ")";
}

double Picture::At(const chart::RowMark& mark) const {
  switch (mark.kind) {
    case chart::RowMark::Kind::kBeforeScale:
      return 0;
    case chart::RowMark::Kind::kAfterScale:
      return ChartWidth();
    default:
      return X(mark.year);
  }
}

std::vector<int> Picture::Ticks() const {
  // As the text chart's scale: from the first year that is a multiple of 5, every 5 columns.
  std::vector<int> ticks;
  int t = first_;
  while (t % 5 != 0) ++t;
  for (const int step = 5 * std::max(drawn_.scale.yearsPerSpace, 1); t <= last_; t += step) {
    ticks.push_back(t);
  }
  return ticks;
}

PageWindow Picture::Whole() const {
  PageWindow w;
  w.x0 = -lead_;
  w.x1 = ChartWidth();
  w.rowCount = rows_.size();
  w.checkCount = checks_.size();
  return w;
}

double Picture::PageWidth(const PageWindow& w) const {
  // Never narrower than the legend.
  return std::max(2 * kMargin + left_ + (w.x1 - w.x0), 2 * kMargin + kLegendWidth);
}

double Picture::Content(const PageWindow& w) const {
  double held = 0;
  for (std::size_t i = w.rowFrom; i < w.rowFrom + w.rowCount; ++i) {
    const PictureRow& row = rows_[i];
    if (!row.entry) continue;
    const double overlap = std::min(row.markTo, w.x1) - std::max(row.markFrom, w.x0);
    if (overlap > 0 && overlap >= std::min(kSliver, row.markTo - row.markFrom)) held += overlap;
    if (drawn_.settings.nameStyle == 2 && row.nameX >= w.x0 && row.nameX + row.nameWidth <= w.x1) {
      held += row.nameWidth;
    }
  }
  return held;
}

Sheets Picture::Cut(double width, double height) const {
  const double across = std::max(72.0, width - 2 * kMargin - left_);
  const double down = height - 2 * kMargin - kHeaderHeight - kFooterHeight;
  const std::size_t fit =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(down / kRowHeight)));
  // The fewest columns and rows of sheets, the rows spread evenly over the rows of sheets; a
  // column repeats the last kOverlap points of the one to its left, to glue by. The room the
  // columns have beyond the chart shifts where they are cut: the cut that leaves the fewest
  // sheets holding anything, and of those the one whose emptiest sheet holds the most.
  const double total = lead_ + ChartWidth();
  const int columns =
      total <= across ? 1 : static_cast<int>(std::ceil((total - kOverlap) / (across - kOverlap)));
  const double slack = columns == 1 ? 0 : columns * (across - kOverlap) + kOverlap - total;
  const std::size_t count = std::max<std::size_t>(rows_.size(), 1);
  const std::size_t down_sheets = (count + fit - 1) / fit;
  const std::size_t per_sheet = (count + down_sheets - 1) / down_sheets;
  Sheets best;
  double best_least = -1;
  constexpr int kShifts = 12;
  for (int shift = 0; shift <= (columns == 1 ? 0 : kShifts); ++shift) {
    Sheets sheets;
    sheets.across = columns;
    sheets.down = static_cast<int>(down_sheets);
    const double origin = -lead_ - slack * shift / kShifts;
    double least = 1e300;
    for (std::size_t r = 0; r < down_sheets; ++r) {
      for (int c = 0; c < columns; ++c) {
        PageWindow w;
        w.x0 = std::max(-lead_, origin + (across - kOverlap) * c);
        w.x1 = std::min(ChartWidth(), origin + (across - kOverlap) * c + across);
        if (columns == 1) w.x0 = -lead_, w.x1 = ChartWidth();
        w.rowFrom = r * per_sheet;
        w.rowCount = std::min(per_sheet, rows_.size() - std::min(rows_.size(), w.rowFrom));
        w.column = c;
        w.row = static_cast<int>(r);
        if (const double held = Content(w); held > 0) {
          sheets.pages.push_back(w);
          least = std::min(least, held);
        }
      }
    }
    if (best_least < 0 || sheets.pages.size() < best.pages.size() ||
        (sheets.pages.size() == best.pages.size() && least > best_least)) {
      best = std::move(sheets);
      best_least = least;
    }
  }
  return best;
}

Sheets Picture::Paginate(double width, double height) const {
  // The largest scale, from 1 down to kLeastScale, that gives the fewest sheets.
  Sheets best = Cut(width, height);
  for (int percent = 99; percent >= static_cast<int>(kLeastScale * 100 + 0.5); --percent) {
    const double scale = percent / 100.0;
    Sheets sheets = Cut(width / scale, height / scale);
    if (sheets.pages.size() < best.pages.size()) {
      best = std::move(sheets);
      best.scale = scale;
    }
  }
  // A column or row of sheets at the grid's edge that holds nothing is no part of the grid.
  if (!best.pages.empty()) {
    int first_column = best.across, last_column = 0, first_row = best.down, last_row = 0;
    for (const PageWindow& w : best.pages) {
      first_column = std::min(first_column, w.column),
      last_column = std::max(last_column, w.column);
      first_row = std::min(first_row, w.row), last_row = std::max(last_row, w.row);
    }
    for (PageWindow& w : best.pages) w.column -= first_column, w.row -= first_row;
    best.across = last_column - first_column + 1;
    best.down = last_row - first_row + 1;
  }
  if (best.pages.empty()) {  // nothing drawn at all: one sheet still shows the frame
    PageWindow w = Whole();
    w.x1 = std::min(w.x1, w.x0 + std::max(72.0, width / best.scale - 2 * kMargin - left_));
    w.checkCount = 0;
    best.pages.push_back(w);
  }
  // The warnings on the last sheet, as far as it has room, and on sheets of their own after.
  const double room = height / best.scale - 2 * kMargin - kHeaderHeight - kFooterHeight;
  std::size_t listed = 0;
  {
    PageWindow& last = best.pages.back();
    const double free = room - BodyHeight(last.rowCount) - 4;
    const auto fits = static_cast<std::size_t>(std::max(0.0, std::floor(free / kCheckLine) - 1));
    last.checkCount = std::min(fits, checks_.size());
    listed = last.checkCount;
  }
  const auto per_list =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((room - 4) / kCheckLine) - 1));
  while (listed < checks_.size()) {
    PageWindow list;
    list.x0 = best.pages.back().x0;
    list.x1 = best.pages.back().x1;
    list.rowFrom = rows_.size();
    list.checkFrom = listed;
    list.checkCount = std::min(per_list, checks_.size() - listed);
    list.column = -1;
    listed += list.checkCount;
    best.pages.push_back(list);
  }
  // Each sheet's name: its column letter and row number in the grid, the sheets not printed.
  std::string left_out;
  std::size_t next = 0;
  for (int r = 0; r < best.down; ++r) {
    for (int c = 0; c < best.across; ++c) {
      if (next < best.pages.size() && best.pages[next].column == c && best.pages[next].row == r) {
        ++next;
      } else {
        left_out += (left_out.empty() ? "" : ", ") + SheetColumn(c) + std::to_string(r + 1);
      }
    }
  }
  for (PageWindow& w : best.pages) {
    for (const PageWindow& other : best.pages) {
      if (other.row != w.row || w.column < 0) continue;
      w.leftPrinted = w.leftPrinted || other.column == w.column - 1;
      w.rightPrinted = w.rightPrinted || other.column == w.column + 1;
    }
  }
  const std::string grid = std::to_string(best.across) + "\u00d7" + std::to_string(best.down);
  const std::size_t pages = best.pages.size();
  for (std::size_t i = 0; i < pages; ++i) {
    PageWindow& w = best.pages[i];
    std::string name;
    if (w.column < 0) {
      name = "the checks";
    } else if (best.across * best.down > 1) {
      name = "sheet " + SheetColumn(w.column) + std::to_string(w.row + 1) + " of " + grid;
      if (!left_out.empty()) name += " (" + left_out + " empty, not printed)";
    }
    w.footer = (name.empty() ? "" : name + "  \u00b7  ") + "page " + std::to_string(i + 1) +
               " of " + std::to_string(pages);
    w.trimMarks = w.column >= 0 && best.across * best.down > 1;
  }
  return best;
}

void Picture::DrawScale(Canvas& canvas, const PageWindow& w, double baseline, bool above) const {
  const double area = kMargin + left_;
  canvas.BeginGroup(GroupInfo{"scale", "", "", "", ""});
  for (const int t : Ticks()) {
    const double x = X(t);
    if (x < w.x0 - 0.01 || x > w.x1 + 0.01) continue;
    const double px = area + x - w.x0;
    canvas.Text(px, above ? baseline : baseline + 9, std::to_string(t), kSmallSize, Align::kCentre,
                kScaleInk);
    canvas.Line(px, above ? baseline + 2 : baseline - 4, px, above ? baseline + 6 : baseline,
                kScaleInk, 0.6);
  }
  canvas.EndGroup();
}

namespace {

// The mark of a life's end: a stroke for a year as written, an open circle for an estimate,
// an open angle pointing the way a bef or aft date is open.
void EndMark(Canvas& canvas, double x, double mid, double bar_h, DateOpen open, Colour colour) {
  switch (open) {
    case DateOpen::kExact:
      canvas.Line(x, mid - bar_h * 0.9, x, mid + bar_h * 0.9, kInk, 1.2);
      break;
    case DateOpen::kAbout:
      canvas.Circle(x, mid, bar_h * 0.55, colour, false);
      break;
    case DateOpen::kBefore:
    case DateOpen::kAfter: {
      const double dx = (open == DateOpen::kBefore ? 1 : -1) * bar_h * 0.8;
      canvas.Line(x, mid, x + dx, mid - bar_h * 0.9, kInk, 1.2);
      canvas.Line(x, mid, x + dx, mid + bar_h * 0.9, kInk, 1.2);
      break;
    }
  }
}

}  // namespace

void Picture::DrawRow(Canvas& canvas, const PageWindow& w, const PictureRow& row, double y) const {
  const ChartEntry& e = *row.entry;
  const bool person = e.source.kind == chart::RowSource::Kind::kPerson;
  const double area = kMargin + left_;
  const double right = area + (w.x1 - w.x0);
  auto px = [&](double x) { return area + x - w.x0; };
  const Colour bar = person ? kGenerations[static_cast<std::size_t>(std::max(e.generation, 0)) %
                                           std::size(kGenerations)]
                            : kEventBar;
  std::string hover = Hover(e);
  for (const std::string& warning : row.warnings) hover += "\n\u26a0 " + warning;
  GroupInfo info{person ? "life" : "event", hover,
                 person ? std::to_string(e.source.code) : std::string(),
                 person ? std::to_string(e.source.number) : std::string(), row.label};
  canvas.BeginGroup(info);
  const double mid = y + kRowHeight / 2;
  const double bar_h = kRowHeight * 0.42;
  if (row.barFrom >= 0) {
    const double from = std::max(row.barFrom, w.x0);
    const double to = std::min(row.barTo, w.x1);
    if (to > from) {
      // An estimated end fades over its last few points, so that it never looks like a fact.
      const double fade = std::min(10.0, (row.barTo - row.barFrom) / 3);
      canvas.Rect(px(from), mid - bar_h / 2, px(to) - px(from), bar_h, Faded(bar, 0.85));
      if ((e.startUncertain && row.hasStart) || row.openStart) {
        for (int k = 0; k < 3; ++k) {
          const double x0 = std::max(row.barFrom + fade * k / 3, w.x0);
          const double x1 = std::min(row.barFrom + fade * (k + 1) / 3, w.x1);
          if (x1 > x0)
            canvas.Rect(px(x0), mid - bar_h / 2, px(x1) - px(x0), bar_h,
                        Faded({1, 1, 1}, 0.7 - 0.2 * k));
        }
      }
      if ((e.endUncertain && row.hasEnd) || row.openEnd) {
        for (int k = 0; k < 3; ++k) {
          const double x1 = std::min(row.barTo - fade * k / 3, w.x1);
          const double x0 = std::max(row.barTo - fade * (k + 1) / 3, w.x0);
          if (x1 > x0)
            canvas.Rect(px(x0), mid - bar_h / 2, px(x1) - px(x0), bar_h,
                        Faded({1, 1, 1}, 0.7 - 0.2 * k));
        }
      }
    }
    auto end_mark = [&](double x, DateOpen open) {
      if (x < w.x0 || x > w.x1) return;
      EndMark(canvas, px(x), mid, bar_h, open, bar);
    };
    if (row.hasStart) end_mark(row.barFrom, e.startOpen);
    if (row.hasEnd) end_mark(row.barTo, e.endOpen);
    // A lone end beyond the scale: an open mark at that edge.
    if (row.barTo <= row.barFrom && (row.openStart || row.openEnd)) {
      end_mark(row.barFrom, DateOpen::kAbout);
    }
    if (row.runsOn && row.barTo <= w.x1 + 0.01 && row.barTo >= w.x0) {
      const double x = px(row.barTo);
      canvas.Triangle(x, mid - bar_h, x + kArrow, mid, x, mid + bar_h, bar);
    }
  }
  // No dates: a hollow mark with a dashed tail where the text chart has the label.
  if (row.undated && row.undatedAt >= w.x0 && row.undatedAt <= w.x1) {
    const double x = px(row.undatedAt);
    canvas.Line(x + bar_h * 0.55, mid, x + kUndatedTail, mid, kScaleInk, 1, true);
    canvas.Circle(x, mid, bar_h * 0.55, kScaleInk, false);
  }
  // The name: left column, or where the picture placed it beside its line. A name cut by the
  // sheet's edge is drawn on both sheets, each showing its part, when both are printed; on a
  // sheet that holds its line but not the name, a small reminder stands above the line at the
  // sheet's edge.
  double name_end = 0;  // where a name drawn after the line ends, for the warning sign
  const double name_to = row.nameX + row.nameWidth;
  auto reminder = [&](double x, Align align) {
    canvas.Text(x, y + 3.4, row.label, kSmallSize - 1.5, align, Faded(kInk, 0.8), false, true);
  };
  if (drawn_.settings.nameStyle == 1) {
    canvas.Text(kMargin + yearsWidth_, mid + 3, row.label, kNameSize, Align::kLeft, kInk);
  } else if (name_to > w.x0 && row.nameX < w.x1) {
    const bool cut_left = row.nameX < w.x0 - 0.01;
    const bool cut_right = name_to > w.x1 + 0.01;
    if ((cut_left && !w.leftPrinted) || (cut_right && !w.rightPrinted)) {
      // The rest of it would be on a sheet not printed.
      if (cut_left) {
        reminder(area + 2, Align::kLeft);
      } else {
        reminder(right - 2, Align::kRight);
      }
    } else {
      if (cut_left || cut_right) canvas.Clip(area, y, right - area, kRowHeight);
      canvas.Text(px(row.nameX), mid + 3, row.label, kNameSize, Align::kLeft, kInk);
      if (cut_left || cut_right) canvas.Unclip();
      if (row.nameX > row.nameRight) name_end = px(name_to);
    }
  } else if (name_to <= w.x0 && row.barFrom >= 0 && row.barTo > w.x0) {
    reminder(area + 2, Align::kLeft);
  }
  if (drawn_.settings.showYears == 1) {
    canvas.Text(kMargin, mid + 2.5, row.years, kSmallSize, Align::kLeft, kScaleInk);
  }
  if (row.age >= 0) {
    const double x = X(options_.markYear);
    if (x >= w.x0 && x <= w.x1) {
      canvas.Text(px(x) + 2, y + 4.5, std::to_string(row.age), kSmallSize - 1, Align::kLeft, kMark);
    }
  }
  // The warning sign beside the row's own drawing, on the sheets that show some of it.
  if (row.warned && std::max(row.markTo, row.nameX + row.nameWidth) + 12 >= w.x0 &&
      std::min(row.markFrom, row.nameX) <= w.x1) {
    const double x = std::min(std::max(px(std::max(row.barTo, w.x0)) + 9, name_end + 7), right - 2);
    canvas.Text(x, mid + 3, "\u26a0", kNameSize, Align::kCentre, kWarn, true);
  }
  canvas.EndGroup();
}

void Picture::DrawLegend(Canvas& canvas, double x0, double baseline) const {
  // Two lines of what the marks mean, each mark drawn as the rows draw it.
  canvas.BeginGroup(GroupInfo{"legend", "", "", "", ""});
  const double bar_h = kRowHeight * 0.42;
  const Colour bar = kGenerations[0];
  const double line2 = baseline + 9;
  double x = x0;
  auto label = [&](double at, double base, const char* text) {
    canvas.Text(at, base, text, kSmallSize, Align::kLeft, kScaleInk);
    return at + measure_.Width(text, kSmallSize) + 10;
  };
  auto bar_piece = [&](double at, double mid) {
    canvas.Rect(at, mid - bar_h / 2, 14, bar_h, Faded(bar, 0.85));
  };
  double mid = baseline - 2.3;
  bar_piece(x, mid);
  EndMark(canvas, x, mid, bar_h, DateOpen::kExact, bar);
  x = label(x + 18, baseline, "birth");
  bar_piece(x, mid);
  EndMark(canvas, x + 14, mid, bar_h, DateOpen::kExact, bar);
  x = label(x + 18, baseline, "death");
  bar_piece(x, mid);
  canvas.Triangle(x + 14, mid - bar_h, x + 14 + kArrow, mid, x + 14, mid + bar_h, bar);
  x = label(x + 24, baseline, "living");
  canvas.Circle(x + 3, mid, bar_h * 0.55, kScaleInk, false);
  canvas.Line(x + 3 + bar_h * 0.55, mid, x + 3 + kUndatedTail, mid, kScaleInk, 1, true);
  x = label(x + kUndatedTail + 7, baseline, "no dates");
  // The checks' sign only where the picture has one.
  if (!options_.warnings.empty()) {
    canvas.Text(x + 4, baseline + 0.5, "\u26a0", kNameSize, Align::kCentre, kWarn, true);
    label(x + 11, baseline, "a check's warning, listed under Checks");
  }
  x = x0;
  mid = line2 - 2.3;
  canvas.Circle(x + 3, mid, bar_h * 0.55, bar, false);
  x = label(x + 9, line2, "estimate (abt, est, cal, bet, chr.)");
  EndMark(canvas, x + 1, mid, bar_h, DateOpen::kBefore, bar);
  x = label(x + 8, line2, "before (bef)");
  EndMark(canvas, x + 5, mid, bar_h, DateOpen::kAfter, bar);
  label(x + 8, line2, "after (aft)");
  canvas.EndGroup();
}

void Picture::DrawSheetMarks(Canvas& canvas, const PageWindow& w, double top, double bottom) const {
  // Trim marks in the margins at the corners of the chart's area, and, dashed, where the
  // strip shared with the next sheet begins and the one shared with the sheet before ends.
  const double width = PageWidth(w);
  const double height = PageHeight(w);
  const double left = kMargin + left_;
  const double right = left + (w.x1 - w.x0);
  canvas.BeginGroup(GroupInfo{"trim", "", "", "", ""});
  for (const double x : {left, right}) {
    canvas.Line(x, 2, x, 10, kScaleInk, 0.4);
    canvas.Line(x, height - 8, x, height - 2, kScaleInk, 0.4);
  }
  for (const double y : {top, bottom}) {
    canvas.Line(2, y, 10, y, kScaleInk, 0.4);
    canvas.Line(width - 10, y, width - 2, y, kScaleInk, 0.4);
  }
  std::vector<double> glue;
  if (w.leftPrinted) glue.push_back(left + kOverlap);
  if (w.rightPrinted) glue.push_back(right - kOverlap);
  for (const double x : glue) {
    canvas.Line(x, 2, x, 10, kScaleInk, 0.4, true);
    canvas.Line(x, height - 8, x, height - 2, kScaleInk, 0.4, true);
  }
  canvas.EndGroup();
}

void Picture::Draw(Canvas& canvas, const PageWindow& w) const {
  const double width = PageWidth(w);
  const double height = PageHeight(w);
  const double area = kMargin + left_;
  const double body = kMargin + kHeaderHeight;
  const double body_h = BodyHeight(w.rowCount);
  canvas.Rect(0, 0, width, height, {1, 1, 1});
  canvas.Text(kMargin, kMargin + 8, title_, 10, Align::kLeft, kInk, true);
  if (!markSummary_.empty()) {
    canvas.Text(width - kMargin, kMargin + 8, markSummary_, kSmallSize + 1, Align::kRight, kMark);
  }
  // Bands: each generation its own shade, the events another.
  for (std::size_t i = 0; i < w.rowCount; ++i) {
    const PictureRow& row = rows_[w.rowFrom + i];
    if (!row.entry) continue;
    const double y = body + kRowHeight * static_cast<double>(i);
    const bool person = row.entry->source.kind == chart::RowSource::Kind::kPerson;
    Colour band = person ? kBands[static_cast<std::size_t>(std::max(row.entry->generation, 0)) % 2]
                         : kEventBand;
    if (row.warned) band = {1, 0.92, 0.92};
    canvas.Rect(kMargin, y, width - 2 * kMargin, kRowHeight, band);
  }
  if (w.rowCount > 0) {
    // Light grid lines under every tick of the scale.
    for (const int t : Ticks()) {
      const double x = X(t);
      if (x < w.x0 - 0.01 || x > w.x1 + 0.01) continue;
      canvas.Line(area + x - w.x0, body, area + x - w.x0, body + body_h, kGrid, 0.5);
    }
    // The marked year behind the rows, so that it never cuts through a name.
    if (options_.markYear > 0) {
      const double x = X(options_.markYear);
      if (x >= w.x0 && x <= w.x1) {
        canvas.BeginGroup(GroupInfo{"mark", markSummary_, "", "", ""});
        canvas.Line(area + x - w.x0, body - 4, area + x - w.x0, body + body_h + 4, kMark, 1, true);
        canvas.EndGroup();
      }
    }
    DrawScale(canvas, w, body - 8, true);
  }
  for (std::size_t i = 0; i < w.rowCount; ++i) {
    const PictureRow& row = rows_[w.rowFrom + i];
    const double y = body + kRowHeight * static_cast<double>(i);
    if (row.entry) {
      DrawRow(canvas, w, row, y);
    } else if (!row.generation.empty()) {
      canvas.BeginGroup(GroupInfo{"generation", "", "", "", row.generation});
      canvas.Text(kMargin, y + kRowHeight - 3, row.generation, kSmallSize, Align::kLeft, kScaleInk,
                  false, true);
      canvas.EndGroup();
    }
  }
  const double foot = body + body_h;
  if (w.rowCount > 0) DrawScale(canvas, w, foot + 8, false);
  DrawLegend(canvas, kMargin, foot + 30);
  if (w.checkCount > 0) {
    canvas.BeginGroup(GroupInfo{"checks", "", "", "", ""});
    const double list = foot + kFooterHeight - 4;
    canvas.Text(kMargin, list + kCheckLine, "Checks", kSmallSize, Align::kLeft, kWarn, true);
    for (std::size_t i = 0; i < w.checkCount; ++i) {
      canvas.Text(kMargin, list + kCheckLine * static_cast<double>(i + 2), checks_[w.checkFrom + i],
                  kSmallSize, Align::kLeft, kInk);
    }
    canvas.EndGroup();
  }
  if (w.trimMarks) DrawSheetMarks(canvas, w, body, foot);
  std::string footer = rootName_ + "  \u00b7  " + IsoDate(drawn_.date);
  if (const std::string cut = CutNote(drawn_); !cut.empty()) footer += "  \u00b7  " + cut;
  footer += "  \u00b7  " + LivingNote(drawn_);
  if (!w.footer.empty()) footer += "  \u00b7  " + w.footer;
  canvas.Text(kMargin, height - kMargin + 4, footer, kSmallSize, Align::kLeft, kScaleInk);
}

}  // namespace zt::render
