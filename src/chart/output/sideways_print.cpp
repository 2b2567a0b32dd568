// Sideways printing in bitmap letters: preparation, the dialogue, the passes and the three
// ways of building a print line.
#include "chart/output/sideways_print.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "chart/fault_message.h"
#include "chart/output/letter_file.h"
#include "chart/output_channel.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

constexpr char kEsc = 27;

// The n of ESC "3" is one byte: a computed spacing below 0 or above 255 (SidewaysLineSpacing 0
// in mode 3, or an option beyond a byte) is sent as the nearest value a byte holds.
char SpacingByte(int n) {
  return static_cast<char>(std::clamp(n, 0, 255));
}

std::string LineSpacing(int n) {
  return std::string{kEsc, '3', SpacingByte(n)};
}

// True when the typed answer reads as a decimal number exactly equal to 2 (no rounding):
// "2", " 2.0", "+2", "0.2e1" but not "2.4".
bool ExactlyTwo(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '+') ++i;
  std::string digits;
  std::int64_t point = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++], ++point;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++];
  }
  if (digits.empty()) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'D' || s[i] == 'e' || s[i] == 'd')) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) negative = s[j++] == '-';
    std::int64_t exponent = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
      ++j;
    }
    point += negative ? -exponent : exponent;
  }
  // Value 0.digits * 10^point; exactly 2 is the digit string "2" with the point after it.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return false;
  point -= static_cast<std::int64_t>(first);
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits == "2" && point == 1;
}

}  // namespace

struct SidewaysPrint::Job {
  Job(const ChartOutputContext& chart, Services platform, std::string data_path)
      : context(chart), letters(platform, std::move(data_path)) {}

  const ChartOutputContext& context;
  LetterFile letters;
  int rowsPerPass = 66;
  int letterMode = 1;
  int strikeCount = 1;
  int imageCode = 76;
  int imageMode24 = 33;
  int passFirst = 1;
  int passLast = 1;
  std::string padText;
  int imageColumns = 0;

  // The character at chart row r, column c; beyond the 600th character a blank.
  unsigned char At(int r, int c) const {
    return c > kChartWidth ? ' ' : context.chart.rows.At(r, c);
  }
  int Glyph(int r, int c) const { return GlyphOf(At(r, c)); }
  unsigned char Byte(int g, int j) const { return letters.Byte(g, j); }
  // The gap byte of a glyph: its last column for a box piece, so that lines run on.
  unsigned char Gap(int g) const { return IsBoxGlyph(g) ? letters.Byte(g, kGlyphBytes) : 0; }
  // The bit-image command with its column count, after the blanks that centre a narrow chart.
  std::string ImageCommand(bool twenty_four) const {
    std::string s = padText;
    s += kEsc;
    if (twenty_four) {
      s += '*';
      s += static_cast<char>(imageMode24);
    } else {
      s += static_cast<char>(imageCode);
    }
    s += static_cast<char>(imageColumns % 256);
    s += static_cast<char>(imageColumns / 256);
    return s;
  }
};

SidewaysPrint::SidewaysPrint(Services platform, const Options& options, FieldEditor& editor,
                             std::string data_path)
    : platform_(platform), options_(options), editor_(editor), DataPath(std::move(data_path)) {}

void SidewaysPrint::Print(const ChartOutputContext& context, int rowsPerPass) {
  platform::Screen& screen = platform_.screen;
  Job job(context, platform_, DataPath);
  job.rowsPerPass = rowsPerPass;

  // A. Preparation.
  if (!job.letters.Load()) return;
  screen.Locate(screen.Row(), 1);
  screen.Print(platform::kBlankLine);
  screen.Locate(5, 1);
  Chart& chart = context.chart;
  chart.R = std::clamp(chart.R, 0, kChartRowCount);
  if (chart.R < 198) {
    // The year scale closes the chart at its far end too, mirrored.
    const std::string ticks = chart.rows.Row(2), years = chart.rows.Row(1);
    chart.rows.Write(chart.R + 1, 1, ticks);
    chart.rows.Write(chart.R + 2, 1, years);
    chart.R += 2;
  }

  if (!AskHow(job, chart.R)) return;

  job.passFirst = 1;
  job.passLast = std::min(chart.R, job.rowsPerPass);
  if (job.rowsPerPass - 4 > chart.R) {
    job.padText.assign(static_cast<std::size_t>(job.rowsPerPass - chart.R - 4), ' ');
  }
  for (;;) {
    if (!PrintPass(job)) return;
    if (job.rowsPerPass >= chart.R || job.passLast == chart.R) return;
    job.passFirst = job.passLast + 1;
    job.passLast = std::min({job.passLast + job.rowsPerPass, kChartRowCount, chart.R});
  }
}

bool SidewaysPrint::AskHow(Job& job, int R) {
  platform::Screen& screen = platform_.screen;
  screen.PrintAt(7, 1, " 1 = regular width letters   2 = compressed width   3 = VERY compressed  ");
  screen.PrintAt(8, 1, " 4 = compressed on 24 pin Epson ");
  editor_.Edit(8, 50, "2");
  if (editor_.EditResult == edit_result::kQuit) return false;
  job.letterMode = DecimalAnswer(Upper(editor_.EditText));
  if (job.letterMode < 2 || job.letterMode > 4) job.letterMode = 1;

  if (job.letterMode == 1 || job.letterMode == 4) {
    screen.PrintAt(9, 1, " 1 = single pass (fast)   2 = double strike (darker but 1/2 speed)  ");
    editor_.Edit(9, 75, "1");
    if (editor_.EditResult == edit_result::kQuit) return false;
    job.strikeCount = DecimalAnswer(Upper(editor_.EditText)) == 2 ? 2 : 1;
  }

  bool short_letters = false;
  if (job.rowsPerPass < R) {
    screen.PrintAt(11, 1, " 1 = tall letters   2 = short letters ");
    editor_.Edit(11, 40, "1");
    if (editor_.EditResult == edit_result::kQuit) return false;
    short_letters = ExactlyTwo(Upper(editor_.EditText));
  }
  if (short_letters) {
    if (job.letterMode == 4) {
      job.imageMode24 = 39;
      job.rowsPerPass += job.rowsPerPass / 2;
    } else {
      job.imageCode = 90;
      job.rowsPerPass *= 2;
    }
  }
  return true;
}

bool SidewaysPrint::PrintPass(Job& job) {
  platform::Screen& screen = platform_.screen;
  OutputChannel& channel = job.context.channel;
  const std::string_view lineEnd = job.context.lineEnd;
  screen.LineEnd();
  screen.LineEnd();
  screen.Print("Printing...    Push Esc to cancel printing.    Push P to pause printing. ");
  screen.LineEnd();
  screen.Present();

  // The channel keeps its first error and fails every later write with it: checked once below.
  (void)channel.Write(LineSpacing(options_.SidewaysLineSpacing + (job.letterMode == 4 ? 5 : 0)));
  job.imageColumns = 14 * (job.passLast - job.passFirst + 1);
  for (int c = 1; c <= job.context.chart.L; ++c) {
    if (job.letterMode == 1) {
      bool blank = true;
      for (int r = job.passFirst; r <= job.passLast && blank; ++r) blank = job.At(r, c) == ' ';
      if (blank) {
        // The paper moves on as for a printed line, at the cost of a line end.
        (void)channel.Write(lineEnd);
        continue;
      }
    }
    if (!CheckKeys(job)) return false;
    std::string line;
    switch (job.letterMode) {
      case 1:
        line = ModeOneLine(job, c);
        break;
      case 4:
        if ((c + 2) % 3 == 0) line = ModeFourLine(job, c);
        break;
      default:
        if (c % 2 == 1) line = HalfLines(job, c);
        break;
    }
    if (line.empty()) continue;
    (void)channel.Write(line);
    if (channel.Error() != 0) break;
  }
  (void)channel.Write(std::string{kEsc, '2', '\r', '\f'});
  if (const int error = channel.Error(); error != 0) {
    // A printer that stopped taking bytes would only lose the rest of the chart.
    screen.LineEnd();
    ReportFault(screen, platform_.clock, "Cannot write to " + channel.Name(), error);
    return false;
  }
  return true;
}

bool SidewaysPrint::CheckKeys(Job& job) {
  platform::Screen& screen = platform_.screen;
  platform::Keyboard& keyboard = platform_.keyboard;
  const std::optional<platform::Key> key = keyboard.Poll();
  if (!key || key->Extended()) return true;
  if (key->code == 27) {
    std::string bytes(job.context.lineEnd);
    bytes += "\r\nPRINTOUT CANCELLED\r\n";
    (void)job.context.channel.Write(bytes);  // cancelled either way; a failure changes nothing
    return false;
  }
  if (key->code == 'P' || key->code == 'p') {
    screen.LineEnd();
    screen.Print("Paused - press any key to resume  ");
    screen.Present();
    while (!keyboard.Poll()) keyboard.Idle(100);
    screen.Locate(screen.Row(), 1);
    screen.Print(std::string(40, ' '));
    screen.LineEnd();
    screen.Present();
  }
  return true;
}

std::string SidewaysPrint::ModeOneLine(const Job& job, int c) const {
  std::string line;
  for (int strike = 1; strike <= job.strikeCount; ++strike) {
    if (strike > 1) line += '\r';
    line += job.ImageCommand(false);
    for (int r = job.passFirst; r <= job.passLast; ++r) {
      const int g = job.Glyph(r, c);
      for (int j = 1; j <= kGlyphBytes; ++j) line += static_cast<char>(job.Byte(g, j));
      line.append(3, static_cast<char>(job.Gap(g)));
    }
  }
  line += LineSpacing(options_.SidewaysLineSpacing);
  line += job.context.lineEnd;
  return line;
}

std::string SidewaysPrint::ModeFourLine(const Job& job, int c) const {
  std::string line;
  for (int strike = 1; strike <= job.strikeCount; ++strike) {
    if (strike > 1) line += '\r';
    line += job.ImageCommand(true);
    for (int r = job.passFirst; r <= job.passLast; ++r) {
      const int g[3] = {job.Glyph(r, c), job.Glyph(r, c + 1), job.Glyph(r, c + 2)};
      for (int j = 1; j <= kGlyphBytes; ++j) {
        for (int k : g) line += static_cast<char>(job.Byte(k, j));
      }
      for (int gap = 0; gap < 3; ++gap) {
        for (int k : g) line += static_cast<char>(job.Gap(k));
      }
    }
  }
  line += LineSpacing(options_.SidewaysLineSpacing + 5);
  line += job.context.lineEnd;
  return line;
}

std::string SidewaysPrint::HalfLines(const Job& job, int c) const {
  // Each half-line takes every other dot of both characters: the first the odd pins from the
  // top (bits 7, 5, 3, 1), the second the even ones; the second character sits below the
  // first, sharing its last dot row in mode 3.
  const bool very = job.letterMode == 3;
  auto part = [](unsigned char v, int top_bit, const int(&weights)[4]) {
    int out = 0;
    for (int k = 0; k < 4; ++k) {
      if (v & (1 << (top_bit - 2 * k))) out |= weights[k];
    }
    return out;
  };
  static constexpr int kFirst[4] = {128, 64, 32, 16};
  static constexpr int kSecondCompressed[4] = {8, 4, 2, 1};
  static constexpr int kSecondVery[4] = {16, 8, 4, 2};
  const int(&second)[4] = very ? kSecondVery : kSecondCompressed;

  std::string line;
  for (int half = 0; half < 2; ++half) {
    const int top_bit = half == 0 ? 7 : 6;
    line += job.ImageCommand(false);
    for (int r = job.passFirst; r <= job.passLast; ++r) {
      const int g1 = job.Glyph(r, c), g2 = job.Glyph(r, c + 1);
      for (int j = 1; j <= kGlyphBytes; ++j) {
        line += static_cast<char>(part(job.Byte(g1, j), top_bit, kFirst) |
                                  part(job.Byte(g2, j), top_bit, second));
      }
      int gap = 0;
      if (IsBoxGlyph(g1)) gap |= part(job.Byte(g1, kGlyphBytes), top_bit, kFirst);
      if (IsBoxGlyph(g2)) gap |= part(job.Byte(g2, kGlyphBytes), top_bit, second);
      line.append(3, static_cast<char>(gap));
    }
    if (half == 0) {
      line += LineSpacing(1);
      line += job.context.lineEnd;
    }
  }
  line += LineSpacing(options_.SidewaysLineSpacing + (very ? -1 : 4));
  line += job.context.lineEnd;
  return line;
}

}  // namespace zt::chart
