// Fuzz target for the text files a person may hand the program: the language file as the
// whole-file loader counts and splits it, and the events file as the chart reads it into rows.
// The split must agree with the count and keep every byte; the events must leave the chart
// rows their width and the row limit. Built with -DZT_FUZZ_REPLAY it replays seeds and files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/events_file.h"
#include "fileutil/file_utilities.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"

namespace {

using namespace zt;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "text files: %s\n", what);
    std::abort();
  }
}

void SplitAsTheLoaderDoes(std::string_view bytes) {
  const int count = FileUtilities::CountLines(bytes);
  std::vector<std::uint16_t> buffer((bytes.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
    buffer[i / 2] = static_cast<std::uint16_t>(buffer[i / 2] | (i % 2 ? b << 8 : b));
  }
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  const int error = FileUtilities::SplitLines(lines, buffer);
  Check(error == 0, "the split refused the count's own number of lines");
  std::size_t kept = 0;
  for (const std::string& line : lines) {
    Check(line.find('\r') == std::string::npos, "a line kept its carriage return");
    kept += line.size();
  }
  Check(kept <= bytes.size(), "the split made bytes up");
  // The split counts the text without trailing zero bytes and one final Ctrl-Z: an array
  // one element short of that count is refused and left as it was.
  std::string_view data = bytes;
  while (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  if (!data.empty() && data.back() == '\x1a') data.remove_suffix(1);
  const int split_count = FileUtilities::CountLines(data);
  Check(split_count <= count, "the split found more lines than the load counted");
  if (split_count > 1) {
    std::vector<std::string> fewer(static_cast<std::size_t>(split_count - 1), "untouched");
    Check(FileUtilities::SplitLines(fewer, buffer) == 100, "too many lines were not refused");
    for (const std::string& line : fewer) Check(line == "untouched", "a refused split wrote");
  }
}

void ReadAsEvents(std::string_view bytes) {
  platform::TestPlatform machine;
  machine.WriteFile("ZTEVENTS.TXT", bytes);
  chart::ChartRows rows;
  chart::ChartSettings settings;
  // The first bytes pick the chart's scale, so that wide and narrow charts are both tried.
  if (!bytes.empty()) settings.yearsPerSpace = 1 + static_cast<unsigned char>(bytes[0]) % 3;
  if (bytes.size() > 1) settings.nameStyle = 1 + static_cast<unsigned char>(bytes[1]) % 2;
  Options options;
  chart::ChartLayout layout(rows, settings, options);
  chart::GatheredYears gathered;
  gathered.earliestBirth = 1300 + (bytes.size() % 600);
  gathered.latestYear = 1950;
  if (!layout.FixYearRange(gathered)) return;
  layout.DrawScale();
  chart::AddEvents(layout, machine.platform().dos, machine.screen, machine.clock);
  for (int r = 1; r <= 200; ++r) Check(rows.Row(r).size() == 600, "a chart row changed its width");
  Check(layout.counter.rowIndex <= 201, "rows past the limit");
}

void Run(std::string_view bytes) {
  SplitAsTheLoaderDoes(bytes);
  ReadAsEvents(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  using namespace std::string_literals;
  const std::vector<std::string> seeds = {
      "",
      "\r",
      "\r\n\r\n",
      "A\r\nB",
      "A\rB\nC\r\r\n\x1a",
      "1776 1783 American War of Independence\r\n1914 1918 World War\r\n",
      "-999 9999 negative and huge years\r\n99999999999 -99999999999 \r\n",
      "1800 1900 \0\xff\x01 binary\r\n"s,
      "1850      " + std::string(70000, 'x') + "\r\n1860 1870 after a long line",
      std::string(300, '\n'),
      "+1850-1900 signs and  1 8 5 0 blanks\r\n",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "text files", [](std::string_view s) { Run(s); });
}
#endif
