// The events file: further people and events drawn below the ancestors, one per line of
// ZTEVENTS.TXT, which is first made from the fallback copy ZTEVENTS.ZTP when it is missing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fileutil/working_files.h"

namespace zt::platform {
class Clock;
class Dos;
class DosFile;
class Screen;
}  // namespace zt::platform

namespace zt::chart {

class ChartLayout;

// Splits a text file into lines as DOS text input does: a line ends at a carriage return (a
// line feed right after it belongs to the same line end), at a lone line feed, or at the end
// of the file; a Ctrl-Z ends the file. Reads in blocks, so a line of any length costs no more
// memory than the part a caller keeps.
class LineReader {
 public:
  explicit LineReader(platform::DosFile& file) : file_(file) {}

  struct Line {
    std::string head;   // the first `keep` bytes
    bool blank = true;  // every byte of the whole line is a blank (or there are none)
  };
  // Reads the next line; false when the file has no more. Each run of the line's bytes also
  // goes to piece when one is given (for copying lines of any length).
  bool Next(Line& line, std::size_t keep,
            const std::function<void(std::string_view)>& piece = nullptr);
  // The DOS error that ended reading early (0 at a normal end).
  int Error() const { return error_; }

 private:
  bool Fill();

  platform::DosFile& file_;
  std::string block_;
  std::size_t at_ = 0;
  std::int64_t offset_ = 0;
  bool end_ = false;
  bool after_cr_ = false;  // the last line ended at a carriage return
  int error_ = 0;
};

// Adds a row for each line of an events file while there is room: the generation step first,
// then the lines whose years fall inside the scale. Returns the DOS error that ended reading
// early, or 0.
[[nodiscard]] int AddEventLines(ChartLayout& layout, platform::DosFile& file);

// Adds the event rows to the chart (while there is room), printing what it does on the screen.
void AddEvents(ChartLayout& layout, platform::Dos& dos, platform::Screen& screen,
               platform::Clock& clock);

}  // namespace zt::chart
