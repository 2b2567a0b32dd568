// The events file: line splitting of whatever the file holds, the rows its lines give, the
// fallback copy, and files that are odd or fail.
#include "chart/events_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "platform/posix_dos.h"
#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

std::vector<std::string> Lines(const std::string& bytes, std::size_t keep = 1000000) {
  platform::TestPlatform m;
  m.WriteFile("F.TXT", bytes);
  int error = 0;
  auto file = m.platform().dos.Open("F.TXT", platform::OpenMode::kInput, error);
  EXPECT_TRUE(file);
  LineReader reader(*file);
  LineReader::Line line;
  std::vector<std::string> lines;
  while (reader.Next(line, keep)) lines.push_back(line.head);
  EXPECT_EQ(reader.Error(), 0);
  return lines;
}

TEST(LineReader, LineEndsAsDosTextInputSeesThem) {
  using L = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb\r\n"), (L{"a", "b"}));
  EXPECT_EQ(Lines("a\r\nb"), (L{"a", "b"}));  // no line end at the end
  EXPECT_EQ(Lines("a\nb\r\n\r\nc"), (L{"a", "b", "", "c"}));
  EXPECT_EQ(Lines("a\r\rb"), (L{"a", "", "b"}));
  EXPECT_EQ(Lines("a\r\n\x1a"
                  "b\r\n"),
            (L{"a"}));  // Ctrl-Z ends the file
  EXPECT_EQ(Lines(std::string("x\0y\xff\r\n", 6)), (L{std::string("x\0y\xff", 4)}));
  EXPECT_EQ(Lines(""), L{});
  // A carriage return that ends one read block and its line feed that starts the next.
  const std::string first(64 * 1024 - 1, 'p');
  EXPECT_EQ(Lines(first + "\r\nq"), (L{first, "q"}));
  // Only the part a caller keeps is held, however long the line.
  EXPECT_EQ(Lines(std::string(300000, 'z') + "\r\nend", 50), (L{std::string(50, 'z'), "end"}));
}

struct EventsRun {
  platform::TestPlatform m;
  platform::testing::FaultyDos dos{*m.dos};
  Options options;
  ChartSettings settings;
  ChartRows rows;
  ChartLayout layout{rows, settings, options};

  EventsRun() {
    settings.nameStyle = 1;
    settings.currentYear = 1992;  // the events below are charted as in that year
    options.BirthMarkChar = '*';
    options.LifeLineChar = '-';
    layout.firstYear = 1800;
    layout.lastYear = 2000;
    layout.axisStart = 30;
    layout.yearsPerSpace = 3;
    layout.counter.rowIndex = 10;  // as if nine rows of persons were written
  }
  void Add() { AddEvents(layout, dos, m.screen, m.clock); }
  std::string Row(int r, int c, std::size_t n) const {
    return rows.Row(r).substr(static_cast<std::size_t>(c - 1), n);
  }
};

TEST(EventsFile, LinesAndTheirRows) {
  EventsRun run;
  run.m.WriteFile("ZTEVENTS.TXT",
                  "1914 1918 World War I\r\n"
                  "     1850 no start year\r\n"
                  "1790 1850 starts before the scale\r\n"
                  "1950 2001 ends after it\r\n"
                  "1850      no end year\r\n"
                  "1950      still going after 1890\r\n"
                  "          \r\n"
                  "-999 9999 negative start\r\n"
                  "1900 -5   negative end" +
                      std::string(100, 'x') +
                      "\r\n"
                      "1850x1860xlabel at 11 with the rest cut" +
                      std::string(40, '!') + "\r\n" +
                      std::string("1820\x00"
                                  "1830\xff"
                                  "bin\x01\xfe"
                                  "ary",
                                  18));  // no line end
  run.Add();
  // A blank row first, then one row per drawn line: 11 to 16. col(y) = (y - 1800) / 3 + 30.
  EXPECT_EQ(run.rows.Row(10), std::string(600, ' '));
  EXPECT_EQ(run.Row(11, 1, 30), "World War I          1914-1918");
  EXPECT_EQ(run.Row(11, 68, 3), "*+ ");
  EXPECT_EQ(run.Row(12, 1, 30), "no end year          1850-    ");
  EXPECT_EQ(run.Row(12, 46, 2), "* ");
  // The years go over a label that reaches column 22.
  EXPECT_EQ(run.Row(13, 1, 30), "still going after 1891950-    ");
  EXPECT_EQ(run.Row(13, 80, 3), "*--");
  EXPECT_EQ(run.Row(13, 93, 2), "->");  // col(1992)
  EXPECT_EQ(run.Row(14, 1, 21), "negative end" + std::string(9, 'x'));
  EXPECT_EQ(run.Row(14, 22, 9), "1900-    ");  // -5 is no year
  EXPECT_EQ(run.Row(15, 1, 21), "label at 11 with the ");
  EXPECT_EQ(run.Row(15, 22, 19), "1850-1860" + std::string(10, '!'));
  EXPECT_EQ(run.Row(15, 41, 1), " ");  // columns past 50 are not read
  EXPECT_EQ(run.Row(15, 46, 5), "*---+");
  EXPECT_EQ(run.Row(16, 1, 8),
            "bin\x01\xfe"
            "ary");
  EXPECT_EQ(run.Row(16, 22, 9), "1820-1830");
  EXPECT_EQ(run.layout.counter.rowIndex, 17);
  EXPECT_TRUE(run.m.clock.waits.empty());
}

TEST(EventsFile, FallbackCopyAndMissingFile) {
  EventsRun missing;
  missing.Add();
  EXPECT_NE(missing.m.screen.Snapshot().find("Reading ZTEVENTS.TXT file\nfile not found"),
            std::string::npos);
  EXPECT_EQ(missing.m.clock.waits, std::vector<int>{2});
  EXPECT_EQ(missing.layout.counter.rowIndex, 10);  // no rows, not even the blank one

  EventsRun copy;
  copy.m.WriteFile("ZTEVENTS.ZTP", "1914 1918 War\n1850      Rail\rno year\r\n");
  copy.Add();
  EXPECT_EQ(copy.m.ReadFile("ZTEVENTS.TXT"), "1914 1918 War\r\n1850      Rail\r\nno year\r\n");
  EXPECT_EQ(copy.Row(11, 1, 3), "War");
  EXPECT_EQ(copy.Row(12, 1, 4), "Rail");
  EXPECT_EQ(copy.layout.counter.rowIndex, 13);  // "no year" reads as 0: before the scale

  // A copy the disk cannot hold is removed again, so no cut file is taken for the whole.
  EventsRun full;
  full.m.WriteFile("ZTEVENTS.ZTP", std::string(100, 'e') + "\r\n");
  full.dos.write_budget = 10;
  full.Add();
  EXPECT_FALSE(full.m.Exists("ZTEVENTS.TXT"));
  EXPECT_NE(full.m.screen.Snapshot().find(
                "Could not copy ZTEVENTS.ZTP to ZTEVENTS.TXT - error 61 (disk full)"),
            std::string::npos);
  EXPECT_EQ(full.layout.counter.rowIndex, 10);

  // A file that cannot be read is said so, and the chart goes on without events.
  EventsRun unreadable;
  unreadable.m.WriteFile("ZTEVENTS.TXT", "1914 1918 War\r\n");
  unreadable.dos.read_error = platform::dos_error::kDeviceIoError;
  unreadable.Add();
  EXPECT_NE(unreadable.m.screen.Snapshot().find("Could not read all of ZTEVENTS.TXT - error 57"),
            std::string::npos);
  EXPECT_EQ(unreadable.Row(11, 1, 3), "   ");
}

TEST(EventsFile, TheRowLimit) {
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "1900 1950 event\r\n";
  EventsRun run;
  run.layout.counter.rowIndex = 190;
  run.m.WriteFile("ZTEVENTS.TXT", lines);
  run.Add();
  EXPECT_TRUE(run.layout.counter.full);
  EXPECT_EQ(run.Row(191, 1, 5), "event");
  EXPECT_EQ(run.Row(199, 1, 5), "event");
  EXPECT_EQ(run.Row(200, 1, 5), "     ");
  EXPECT_EQ(run.layout.counter.R(), 199);

  // Full before the events: the file is still read, nothing is drawn.
  EventsRun already;
  already.layout.counter.rowIndex = 200;
  already.layout.counter.full = true;
  already.m.WriteFile("ZTEVENTS.TXT", lines);
  already.Add();
  EXPECT_EQ(already.Row(199, 1, 5), "     ");
  EXPECT_NE(already.m.screen.Snapshot().find("Reading ZTEVENTS.TXT file"), std::string::npos);

  // A file with no usable line still costs one blank row.
  EventsRun useless;
  useless.m.WriteFile("ZTEVENTS.TXT", "\r\n    \r\nxxxx\r\n");
  useless.Add();
  EXPECT_EQ(useless.layout.counter.rowIndex, 11);
}

}  // namespace
}  // namespace zt::chart
