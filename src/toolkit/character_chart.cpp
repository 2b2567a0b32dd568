// The accented-character chart: its screen description, built once, and how it is shown.
#include "toolkit/character_chart.h"

#include <cstdint>

namespace zt {
namespace {

constexpr int kChartWidth = 29, kChartHeight = 16;
constexpr unsigned char kChartTable[description::kTableBytes] = {
    0x14, 0x41, 0x70, 0x07, 0x16, 0x61, 0x08, 0x31, 0x17, 0x13,
    0x70, 0x71, 0x74, 0x76, 0x7B, 0x7E, 0x60, 0x61, 0x6E, 0x6F};
constexpr unsigned char kChartSlot = 3;  // black on light grey, in both tables
constexpr unsigned char kRunMarker = 0;  // no chart character is 0
constexpr char kCaption[] = "Hold Alt, type on numberpad";

void AppendCount(std::string& out, std::size_t n) {
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
}

void AppendRun(std::string& out, unsigned char value, int n) {
  out += static_cast<char>(kRunMarker);
  out += static_cast<char>(n);
  out += static_cast<char>(value);
}

// "c nnn": the character, a blank and its code in three digits.
void AppendEntry(std::string& out, int code) {
  out += static_cast<char>(code);
  out += ' ';
  out += std::to_string(code);
}

std::string BuildChart() {
  std::string chars;  // the character stream's data after its marker
  chars += static_cast<char>(218);
  AppendRun(chars, 196, kChartWidth - 2);
  chars += static_cast<char>(191);
  for (int k = 2; k <= 15; ++k) {
    chars += static_cast<char>(179);
    chars += ' ';
    AppendEntry(chars, 125 + k);
    AppendRun(chars, ' ', 5);
    AppendEntry(chars, 139 + k);
    AppendRun(chars, ' ', 5);
    AppendEntry(chars, 153 + k);
    chars += ' ';
    chars += static_cast<char>(179);
  }
  chars += static_cast<char>(192);
  chars += kCaption;
  chars += static_cast<char>(217);

  std::string d;
  d += static_cast<char>(1);  // default row
  d += static_cast<char>(3);  // default column
  d += static_cast<char>(kChartWidth);
  d += static_cast<char>(kChartHeight);
  d += static_cast<char>(description::kTableBytes);  // nonzero: slots and a table
  d.append(reinterpret_cast<const char*>(kChartTable), sizeof kChartTable);

  d += static_cast<char>(description::kMarkerRuns);
  AppendCount(d, chars.size() + 2);
  AppendCount(d, kRunMarker);
  d += chars;

  // 464 cells of slot 3: two runs, a run holding at most 255.
  constexpr int kCells = kChartWidth * kChartHeight;
  d += static_cast<char>(description::kHighBitRuns);
  AppendCount(d, 4);
  d += static_cast<char>(128 + kChartSlot);
  d += static_cast<char>(255);
  d += static_cast<char>(128 + kChartSlot);
  d += static_cast<char>(kCells - 255);
  return d;
}

}  // namespace

const std::string& CharacterChartDescription() {
  static const std::string chart = BuildChart();
  return chart;
}

bool DrawCharacterChart(Painter& painter, int edit_col) {
  painter.ShadowOn(0, 8);
  bool drawn = painter.PaintScreen(1, edit_col > 40 ? 5 : 47, CharacterChartDescription());
  painter.ShadowOff();
  return drawn;
}

}  // namespace zt
