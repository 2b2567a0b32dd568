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

std::string YearsText(const ChartEntry& e) {
  if (e.source.withheld) return "living";  // their years are kept private
  if (e.undated) return "no dates";
  const std::string start = e.source.christened
                                ? "chr. " + Cp437ToUtf8(chart::YearText(e.source.christenedStored))
                            : e.startYear < 1 ? std::string()
                                              : Cp437ToUtf8(e.source.startText);
  const std::string end = e.endYear < 1 ? std::string() : Cp437ToUtf8(e.source.endText);
  return start + "\u2013" + end;
}

std::string Hover(const ChartEntry& e) {
  std::string text = Cp437ToUtf8(e.source.label);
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
      if (!place.empty()) text += (date.empty() ? "" : ", ") + Cp437ToUtf8(place);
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

}  // namespace

Picture::Picture(const DrawnChart& drawn, PictureOptions options)
    : drawn_(drawn), options_(std::move(options)) {
  first_ = drawn.scale.firstYear;
  last_ = drawn.scale.lastYear;
  perYear_ = 6.0 / std::max(drawn.scale.yearsPerSpace, 1);
  title_ = ChartTitle(drawn);

  std::map<int, const ChartEntry*> by_row;
  for (const ChartEntry& e : drawn.entries) by_row[e.source.row] = &e;
  std::map<int, std::vector<std::string>> warned_rows;
  for (const ChartWarning& w : options_.warnings) warned_rows[w.row].push_back(w.text);

  double names_width = 0;
  const int mark = options_.markYear;
  std::set<std::int32_t> persons, alive;
  for (int r = drawn.chart.R; r >= 3; --r) {
    PictureRow row;
    row.top = kRowHeight * static_cast<double>(rows_.size());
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
      row.nameRight = std::clamp(label_at - 3, 0.0, ChartWidth());
      row.label = Cp437ToUtf8(e.source.label);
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
      names_width = std::max(names_width, measure_.Width(row.label, kNameSize));
    }
    rows_.push_back(std::move(row));
  }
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
  return PageWindow{0, ChartWidth(), 0, rows_.size(), 1, 1};
}

std::vector<PageWindow> Picture::Paginate(double width, double height) const {
  const double across = std::max(72.0, width - 2 * kMargin - left_);
  const double down = height - 2 * kMargin - kHeaderHeight - kFooterHeight;
  const std::size_t per_page =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(down / kRowHeight)));
  std::vector<PageWindow> pages;
  for (std::size_t from = 0; from < std::max<std::size_t>(rows_.size(), 1); from += per_page) {
    for (double x = 0; x < ChartWidth(); x += across) {
      PageWindow w;
      w.x0 = x;
      w.x1 = std::min(ChartWidth(), x + across);
      w.rowFrom = from;
      w.rowCount = std::min(per_page, rows_.size() - from);
      pages.push_back(w);
    }
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].page = static_cast<int>(i) + 1;
    pages[i].pages = static_cast<int>(pages.size());
  }
  return pages;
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
    auto end_mark = [&](double x, bool uncertain) {
      if (x < w.x0 || x > w.x1) return;
      if (uncertain) {
        canvas.Circle(px(x), mid, bar_h * 0.55, bar, false);
      } else {
        canvas.Line(px(x), mid - bar_h * 0.9, px(x), mid + bar_h * 0.9, kInk, 1.2);
      }
    };
    if (row.hasStart) end_mark(row.barFrom, e.startUncertain);
    if (row.hasEnd) end_mark(row.barTo, e.endUncertain);
    // A lone end beyond the scale: an open mark at that edge.
    if (row.barTo <= row.barFrom && (row.openStart || row.openEnd)) end_mark(row.barFrom, true);
    if (row.runsOn && row.barTo <= w.x1 + 0.01 && row.barTo >= w.x0) {
      const double x = px(row.barTo);
      canvas.Triangle(x, mid - bar_h, x + 6, mid, x, mid + bar_h, bar);
    }
  }
  // No dates: a hollow mark with a dashed tail where the text chart has the label.
  if (row.undated && row.undatedAt >= w.x0 && row.undatedAt <= w.x1) {
    const double x = px(row.undatedAt);
    canvas.Line(x + bar_h * 0.55, mid, x + kUndatedTail, mid, kScaleInk, 1, true);
    canvas.Circle(x, mid, bar_h * 0.55, kScaleInk, false);
  }
  // The name: left column, or just left of its line; on a page the name is not on, beside the
  // page's left edge while the line is seen.
  double name_end = 0;  // where a name drawn after the line ends, for the warning sign
  if (drawn_.settings.nameStyle == 1) {
    canvas.Text(kMargin + yearsWidth_, mid + 3, row.label, kNameSize, Align::kLeft, kInk);
  } else if (row.nameRight >= w.x0 && row.nameRight <= w.x1) {
    const double width = measure_.Width(row.label, kNameSize);
    if (px(row.nameRight) - width < area) {
      // No room left of the line: after its end, or else from the page's left edge.
      const double after = row.undated
                               ? px(row.undatedAt) + kUndatedTail + 3
                               : px(std::max(row.barTo, row.nameRight)) + (row.runsOn ? 10 : 5);
      const double x = after + width <= right ? after : area + 2;
      canvas.Text(x, mid + 3, row.label, kNameSize, Align::kLeft, kInk);
      name_end = x + width;
    } else {
      canvas.Text(px(row.nameRight), mid + 3, row.label, kNameSize, Align::kRight, kInk);
    }
  } else if (row.nameRight < w.x0 && row.barFrom >= 0 && row.barTo > w.x0) {
    canvas.Text(area + 2, y + 4.5, row.label, kSmallSize, Align::kLeft, Faded(kInk, 0.8), false,
                true);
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
  if (row.warned) {
    const double x = std::min(std::max(px(std::max(row.barTo, w.x0)) + 9, name_end + 7), right - 2);
    canvas.Text(x, mid + 3, "\u26a0", kNameSize, Align::kCentre, kWarn, true);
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
  // Light grid lines under every tick of the scale.
  for (const int t : Ticks()) {
    const double x = X(t);
    if (x < w.x0 - 0.01 || x > w.x1 + 0.01) continue;
    canvas.Line(area + x - w.x0, body, area + x - w.x0, body + body_h, kGrid, 0.5);
  }
  DrawScale(canvas, w, body - 8, true);
  for (std::size_t i = 0; i < w.rowCount; ++i) {
    const PictureRow& row = rows_[w.rowFrom + i];
    if (row.entry) DrawRow(canvas, w, row, body + kRowHeight * static_cast<double>(i));
  }
  if (options_.markYear > 0) {
    const double x = X(options_.markYear);
    if (x >= w.x0 && x <= w.x1) {
      canvas.BeginGroup(GroupInfo{"mark", markSummary_, "", "", ""});
      canvas.Line(area + x - w.x0, body - 4, area + x - w.x0, body + body_h + 4, kMark, 1, true);
      canvas.EndGroup();
    }
  }
  DrawScale(canvas, w, body + body_h + 8, false);
  std::string footer = Cp437ToUtf8(drawn_.personName) + "  \u00b7  " + drawn_.date;
  if (const std::string cut = CutNote(drawn_); !cut.empty()) footer += "  \u00b7  " + cut;
  footer += "  \u00b7  " + LivingNote(drawn_);
  footer += "  \u00b7  page " + std::to_string(w.page) + " of " + std::to_string(w.pages);
  canvas.Text(kMargin, height - kMargin + 4, footer, kSmallSize, Align::kLeft, kScaleInk);
}

}  // namespace zt::render
