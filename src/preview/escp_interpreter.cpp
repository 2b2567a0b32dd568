// The ESC/P interpreter: a small printer model (print position, line spacing, sheets) driven
// byte by byte.
#include "preview/escp_interpreter.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace zt::preview {
namespace {

// Parameter bytes of the ESC codes that are passed over without effect.
int ParameterCount(unsigned char code) {
  switch (code) {
    case '!':
    case '-':
    case 'W':
    case 'x':
    case 'U':
    case 'p':
    case 'S':
    case 'Q':
    case 'l':
    case 'N':
    case 'R':
    case 't':
    case 'k':
    case 'j':
    case '+':
    case '%':
    case 'i':
    case 's':
    case 'w':
    case 'r':
    case 'q':
    case 'a':
    case 'I':
    case 'm':
    case 'n':
    case '/':
      return 1;
    case '$':
    case '\\':
    case '?':
    case 'c':
    case 'e':
    case 'f':
    case 'h':
    case 'b':
      return 2;
    case ':':
    case 'X':
      return 3;
    default:
      return 0;
  }
}

// Codes without parameters that a printer knows (emphasis, double strike, ...): not counted
// as unknown.
bool KnownWithoutParameters(unsigned char code) {
  static constexpr std::string_view kCodes = "EFGHMPg4567O8901T<#=>@2";
  return kCodes.find(static_cast<char>(code)) != std::string_view::npos;
}

class Machine {
 public:
  Machine(std::string_view stream, const PaperSettings& paper, const PageSink* sink = nullptr)
      : in_(stream), paper_(paper), sink_(sink) {
    line_spacing_ = kUnitsPerInchY / 6;
  }

  Printout Run() {
    while (pos_ < in_.size() && !out_.page_limit) {
      const unsigned char b = Next();
      switch (b) {
        case 27:
          Escape();
          break;
        case 13:
          x_ = 0;
          break;
        case 10:
        case 11:
          LineFeed(line_spacing_);
          break;
        case 12:
          NewSheet();
          break;
        case 8:
          x_ = std::max<std::int64_t>(0, x_ - paper_.text_pitch);
          break;
        case 9: {
          const std::int64_t tab = 8 * static_cast<std::int64_t>(paper_.text_pitch);
          x_ = (x_ / tab + 1) * tab;
          break;
        }
        default:
          if (b >= 32 && b != 127) Text(b);
          break;  // other control codes change nothing on paper
      }
    }
    Finish();
    return std::move(out_);
  }

 private:
  bool NinePin() const { return paper_.kind == PrinterKind::kNinePin; }
  unsigned char Next() { return static_cast<unsigned char>(in_[pos_++]); }
  // Takes n parameter bytes; false (and the stream marked cut short) when fewer remain.
  bool Take(std::size_t n, unsigned char* into) {
    if (in_.size() - pos_ < n) {
      pos_ = in_.size();
      out_.cut_short = true;
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) into[i] = Next();
    return true;
  }
  // Passes over n bytes; false (the stream marked cut short) when fewer are left, which the
  // callers that only pass over data need not look at.
  bool Skip(std::size_t n) {
    if (in_.size() - pos_ < n) {
      pos_ = in_.size();
      out_.cut_short = true;
      return false;
    }
    pos_ += n;
    return true;
  }

  void Escape() {
    unsigned char code = 0;
    if (!Take(1, &code)) return;
    unsigned char p[3] = {};
    switch (code) {
      case '@':
        line_spacing_ = kUnitsPerInchY / 6;
        x_ = 0;
        return;
      case '2':
        line_spacing_ = kUnitsPerInchY / 6;
        return;
      case '0':
        line_spacing_ = kUnitsPerInchY / 8;
        return;
      case '1':
        line_spacing_ = kUnitsPerInchY * 7 / 72;
        return;
      case '3':
        if (Take(1, p)) line_spacing_ = p[0] * (NinePin() ? 5 : 6);
        return;
      case 'A':
        if (Take(1, p)) line_spacing_ = p[0] * (NinePin() ? 15 : 18);
        return;
      case 'J':
        if (Take(1, p)) LineFeedKeepingColumn(p[0] * (NinePin() ? 5 : 6));
        return;
      case 'K':
      case 'L':
      case 'Y':
      case 'Z': {
        if (!Take(2, p)) return;
        static constexpr int kDpi[] = {60, 120, 120, 240};
        const int dpi = kDpi[std::string_view("KLYZ").find(static_cast<char>(code))];
        Graphics(static_cast<char>(code), -1, dpi, 8, p[0] + 256 * p[1]);
        return;
      }
      case '*': {
        if (!Take(3, p)) return;
        const int m = p[0], n = p[1] + 256 * p[2];
        static constexpr int kDpi8[] = {60, 120, 120, 240, 80, 72, 90};
        if (m <= 6) return Graphics('*', m, kDpi8[m], 8, n);
        switch (m) {
          case 32:
            return Graphics('*', m, 60, 24, n);
          case 33:
            return Graphics('*', m, 120, 24, n);
          case 38:
            return Graphics('*', m, 90, 24, n);
          case 39:
            return Graphics('*', m, 180, 24, n);
          case 40:
            return Graphics('*', m, 360, 24, n);
          default:
            // A density we do not draw: its data is passed over by the width of its family.
            ++out_.unknown_commands;
            (void)Skip(static_cast<std::size_t>(n) * (m < 32 ? 1 : m < 64 ? 3 : 6));
            return;
        }
      }
      case '^':  // 9-dot graphics, two bytes a column: passed over
        if (Take(3, p)) (void)Skip(2 * static_cast<std::size_t>(p[1] + 256 * p[2]));
        return;
      case '(':  // extended commands carry their own length
        if (Take(3, p)) (void)Skip(static_cast<std::size_t>(p[1] + 256 * p[2]));
        return;
      case 'C':  // page length in lines, or ESC C 0 n in inches
        if (Take(1, p) && p[0] == 0) (void)Skip(1);
        return;
      case 'B':
      case 'D':  // tab stops up to a zero byte
        while (pos_ < in_.size() && Next() != 0) {
        }
        return;
      default:
        if (const int n = ParameterCount(code); n > 0) {
          (void)Skip(static_cast<std::size_t>(n));
        } else if (!KnownWithoutParameters(code)) {
          ++out_.unknown_commands;
        }
        return;
    }
  }

  void Graphics(char command, int mode, int dpi, int pins, int columns) {
    GraphicsLine line;
    line.page = page_;
    line.x = x_;
    line.y = y_;
    line.command = command;
    line.mode = mode;
    line.dpi = dpi;
    line.pins = pins;
    line.column_width = kUnitsPerInchX / dpi;
    line.declared_columns = columns;
    const std::size_t bytes_per_column = pins == 24 ? 3 : 1;
    const std::size_t available = (in_.size() - pos_) / bytes_per_column;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(columns), available);
    const int pitch = pins == 24 ? 6 : NinePin() ? 15 : 18;
    Page* page = count > 0 ? &CurrentPage() : nullptr;
    if (!sink_) line.columns.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
      std::uint32_t bits = 0;
      for (std::size_t k = 0; k < bytes_per_column; ++k) bits = bits << 8 | Next();
      if (!sink_) line.columns.push_back(bits);
      const std::int64_t dot_x = x_ + static_cast<std::int64_t>(c) * line.column_width;
      for (int pin = 0; pin < pins; ++pin) {
        if (bits & (std::uint32_t{1} << (pins - 1 - pin))) {
          AddDot(*page, Dot{dot_x, y_ + static_cast<std::int64_t>(pin) * pitch, pitch});
        }
      }
    }
    x_ += static_cast<std::int64_t>(count) * line.column_width;
    if (count < static_cast<std::size_t>(columns)) {
      line.cut_short = true;
      out_.cut_short = true;
      pos_ = in_.size();  // a part of a column is no column
    }
    if (!sink_) out_.lines.push_back(std::move(line));
  }

  // Overstrikes are merged whenever the sheet's dots have doubled, so that memory follows the
  // places struck, not the bytes sent; a sheet at its limit takes no new places.
  void AddDot(Page& page, const Dot& dot) {
    if (page_full_) return;
    if (page.dots.size() >= compact_at_) {
      Compact(page);
      const std::size_t limit = paper_.max_dots_per_page;
      if (page.dots.size() >= limit - limit / 4) {
        Crowded();
        return;
      }
      compact_at_ = std::min(limit, std::max(FirstCompaction(), 2 * page.dots.size()));
    }
    page.dots.push_back(dot);
  }
  static void Compact(Page& page) {
    auto key = [](const Dot& d) { return std::tie(d.y, d.x); };
    std::stable_sort(page.dots.begin(), page.dots.end(),
                     [&](const Dot& a, const Dot& b) { return key(a) < key(b); });
    page.dots.erase(std::unique(page.dots.begin(), page.dots.end(),
                                [&](const Dot& a, const Dot& b) { return key(a) == key(b); }),
                    page.dots.end());
  }
  void Crowded() {
    if (!std::exchange(page_full_, true)) ++out_.crowded_pages;
  }

  void Text(unsigned char b) {
    Page& page = CurrentPage();
    if (page.text.size() < paper_.max_text_per_page) {
      page.text.push_back(TextMark{x_, y_, b});
    } else {
      Crowded();
    }
    x_ += paper_.text_pitch;
  }

  void LineFeed(std::int64_t units) {
    x_ = 0;
    LineFeedKeepingColumn(units);
  }
  void LineFeedKeepingColumn(std::int64_t units) {
    y_ += units;
    while (y_ >= paper_.length && !out_.page_limit) {
      y_ -= paper_.length;
      NextPage();
    }
  }
  void NewSheet() {
    x_ = 0;
    y_ = 0;
    NextPage();
  }
  void NextPage() {
    if (page_ + 1 >= paper_.max_pages) {
      out_.page_limit = true;
      return;
    }
    ++page_;
    page_full_ = false;
    compact_at_ = FirstCompaction();
  }
  Page& CurrentPage() {
    if (sink_) {
      // The sheets before the current one are done: hand them over (an empty one too, as it
      // came out of the printer before this one).
      for (; held_ < page_; ++held_) {
        Page done = out_.pages.empty() ? Page{} : std::move(out_.pages.front());
        out_.pages.clear();
        Compact(done);
        (*sink_)(std::move(done));
      }
      if (out_.pages.empty()) out_.pages.resize(1);
      return out_.pages.front();
    }
    if (out_.pages.size() <= static_cast<std::size_t>(page_)) {
      out_.pages.resize(static_cast<std::size_t>(page_) + 1);
    }
    return out_.pages[static_cast<std::size_t>(page_)];
  }

  void Finish() {
    for (Page& page : out_.pages) Compact(page);
    if (sink_ && !out_.pages.empty()) {
      (*sink_)(std::move(out_.pages.front()));
      out_.pages.clear();
    }
    out_.final_y = y_;
  }

  std::size_t FirstCompaction() const {
    return std::min<std::size_t>(std::size_t{1} << 20, paper_.max_dots_per_page);
  }

  std::string_view in_;
  const PaperSettings& paper_;
  const PageSink* sink_;    // null: every sheet is kept in the result
  int held_ = 0;            // with a sink, the sheet out_.pages holds
  bool page_full_ = false;  // the current sheet is at its limit
  std::size_t compact_at_ = FirstCompaction();
  std::size_t pos_ = 0;
  Printout out_;
  int page_ = 0;
  std::int64_t x_ = 0, y_ = 0;
  std::int64_t line_spacing_ = 0;
};

}  // namespace

bool Page::HasDot(std::int64_t x, std::int64_t y) const {
  auto it = std::lower_bound(dots.begin(), dots.end(), std::make_pair(y, x),
                             [](const Dot& d, const std::pair<std::int64_t, std::int64_t>& k) {
                               return std::tie(d.y, d.x) < std::tie(k.first, k.second);
                             });
  return it != dots.end() && it->x == x && it->y == y;
}

Printout Interpret(std::string_view stream, const PaperSettings& paper) {
  return Machine(stream, paper).Run();
}

Printout Interpret(std::string_view stream, const PaperSettings& paper, const PageSink& sink) {
  return Machine(stream, paper, &sink).Run();
}

}  // namespace zt::preview
