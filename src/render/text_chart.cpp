// The chart as text.
#include "render/text_chart.h"

#include <glib.h>

#include <map>
#include <optional>
#include <vector>

#include "chart/output/printer_output.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zt::render {
namespace {

// A text as the columns of a terminal show it: one cell a column, a wide letter (ideographs,
// hangul, kana) in two, the second of them empty, and a mark that takes no column (an accent,
// a vowel sign written above or below) kept with the letter before it.
std::vector<std::string> Columns(std::string_view utf8) {
  std::vector<std::string> cells;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = DecodeUtf8(utf8.substr(at));
    const std::string_view piece = utf8.substr(at, step.length);
    at += step.length;
    if (step.kind != Utf8Step::Kind::kChar) continue;
    const auto c = static_cast<gunichar>(step.cp);
    if (g_unichar_iszerowidth(c) && !cells.empty()) {
      cells.back() += piece;
      continue;
    }
    cells.emplace_back(piece);
    if (g_unichar_iswide(c)) cells.emplace_back();
  }
  return cells;
}

// The label of a row in the columns the row rule wrote it into, as the family wrote it.
struct WrittenLabel {
  std::size_t from = 0;  // first column, 0-based
  std::vector<std::string> cells;
};

// Where the row rule wrote a person's label, when the row still holds it there: style 1 from
// column 1, style 2 ending two columns before the column it stands against (from column 2 when
// that would start left of column 1).
std::optional<std::size_t> LabelStart(const DrawnChart& drawn, const ChartEntry& e) {
  const std::string& row = drawn.chart.rows.Row(e.source.row);
  const std::string& label = e.source.label;
  int start = 1;
  if (drawn.settings.nameStyle != 1) {
    start = e.source.labelColumn - static_cast<int>(label.size()) - 1;
    if (start < 1) start = 2;
  }
  const auto from = static_cast<std::size_t>(start - 1);
  if (from + label.size() > row.size() || row.compare(from, label.size(), label) != 0) {
    return std::nullopt;
  }
  return from;
}

// The written name in place of the stored label: in the label's own columns, blank-padded on
// the side away from the life line when it is narrower; when it is wider, over the free columns
// on that side (blanks, or the scale's dots), one left free beside it. A name that finds no
// such room keeps its stored form, made for those columns.
std::optional<WrittenLabel> Written(const DrawnChart& drawn, const ChartEntry& e) {
  const std::optional<std::size_t> start = LabelStart(drawn, e);
  if (!start) return std::nullopt;
  const std::string& row = drawn.chart.rows.Row(e.source.row);
  std::vector<std::string> cells = Columns(e.name);
  const std::size_t stored = e.source.label.size();
  const bool left_style = drawn.settings.nameStyle == 1;
  auto free = [&](std::size_t c) {
    return c >= row.size() || row[c] == ' ' || (drawn.settings.showDots == 1 && row[c] == '.');
  };
  WrittenLabel out{*start, {}};
  if (cells.size() <= stored) {
    const std::vector<std::string> pad(stored - cells.size(), " ");
    out.cells = left_style ? cells : pad;
    out.cells.insert(out.cells.end(), left_style ? pad.begin() : cells.begin(),
                     left_style ? pad.end() : cells.end());
    return out;
  }
  const std::size_t extra = cells.size() - stored;
  if (left_style) {
    if (*start + cells.size() > row.size()) return std::nullopt;
    for (std::size_t c = *start + stored; c <= *start + cells.size(); ++c) {
      if (!free(c)) return std::nullopt;
    }
  } else {
    if (extra > *start) return std::nullopt;
    out.from = *start - extra;
    for (std::size_t c = out.from; c < *start; ++c) {
      if (!free(c)) return std::nullopt;
    }
    if (out.from > 0 && !free(out.from - 1)) return std::nullopt;
  }
  out.cells = std::move(cells);
  return out;
}

}  // namespace

std::string TextChart(const DrawnChart& drawn, int width, bool cp437) {
  const int line_width = width > 0 ? width : std::max(drawn.chart.L, 1);
  std::string out;
  // Writing into a string cannot fail, so the strips' status is always 0.
  if (cp437) {
    (void)chart::WriteStrips(drawn.chart, 0, line_width, drawn.lineEnd,
                             [&](std::string_view bytes) {
                               out += bytes;
                               return 0;
                             });
    return out;
  }
  // UTF-8 can show every name as written: each in the columns of its stored label.
  std::map<int, WrittenLabel> written;
  for (const ChartEntry& e : drawn.entries) {
    if (e.source.kind != chart::RowSource::Kind::kPerson || e.name.empty()) continue;
    if (e.name == Cp437ToUtf8(e.source.label)) continue;
    if (std::optional<WrittenLabel> label = Written(drawn, e)) {
      written.emplace(e.source.row, std::move(*label));
    }
  }
  const auto piece = [&](std::string& line, int r, std::size_t from, std::string_view text) {
    const auto found = written.find(r);
    if (found == written.end()) {
      line += Cp437ToUtf8(text);
      return;
    }
    const WrittenLabel& label = found->second;
    const std::size_t end = label.from + label.cells.size();
    for (std::size_t c = from; c < from + text.size(); ++c) {
      if (c < label.from || c >= end) {
        line += Cp437ToUtf8(text.substr(c - from, 1));
        continue;
      }
      const std::string& cell = label.cells[c - label.from];
      // A wide letter cut by the strip's edge leaves its columns blank.
      const bool cut = cell.empty() ? c == from
                                    : c + 1 == from + text.size() && c + 1 < end &&
                                          label.cells[c + 1 - label.from].empty();
      line += cut ? " " : cell;
    }
  };
  bool strip_ended = false;
  (void)chart::WriteStrips(
      drawn.chart, 0, line_width, "\n",
      [&](std::string_view bytes) {
        if (bytes == "\f") {
          strip_ended = true;
          return 0;
        }
        if (strip_ended) out += '\n';
        strip_ended = false;
        out += bytes;
        return 0;
      },
      piece);
  return out;
}

}  // namespace zt::render
