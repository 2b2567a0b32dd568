// The progress of a long import: a ticker the reading loops call for each record, which tells
// the caller a few times a second how far the import is, and the one line a terminal shows of it
// ("writing 43%, 120,000 people, 45,000 people/s, 0:12 left"), cleared when the import ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "gedcom/import.h"
#include "gedcom/input_file.h"

namespace zt::gedcom {

class ProgressTicker {
 public:
  using Clock = std::chrono::steady_clock;
  // `file` is the file being read in this stage (none while the files are finished).
  ProgressTicker(const ImportRequest& request, ImportProgress::Stage stage, const InputSource* file,
                 Clock::time_point import_start);
  // One more record read; `people` so far.
  void Tick(std::int64_t people) {
    if (request_.progress && ++records_ % kRecordsPerLook == 0) Look(people, false);
  }
  // Tells the progress now, whatever the time.
  void Tell(std::int64_t people) { Look(people, true); }

 private:
  static constexpr int kRecordsPerLook = 64;  // the clock is read this seldom
  void Look(std::int64_t people, bool now);

  const ImportRequest& request_;
  ImportProgress::Stage stage_;
  const InputSource* file_;
  Clock::time_point import_start_, stage_start_, last_;
  std::int64_t records_ = 0;
};

// The text of the progress line, at most 79 characters.
std::string ProgressText(const ImportProgress& p);

// The progress line on a terminal's stream: each Show writes it over the one before; Clear
// (and the destructor) leaves the line empty for what follows.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& out) : out_(out) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  void Show(const ImportProgress& p);
  void Clear();

 private:
  std::ostream& out_;
  std::size_t shown_ = 0;  // characters on the line now
};

}  // namespace zt::gedcom
