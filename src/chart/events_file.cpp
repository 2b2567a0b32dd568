// The events file.
#include "chart/events_file.h"

#include "chart/chart_layout.h"
#include "chart/fault_message.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace zt::chart {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr char kCtrlZ = 26;

// The columns c to c + width - 1 (from 1) of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, std::size_t c, std::size_t width) {
  if (line.size() < c) return {};
  return line.substr(c - 1, width);
}

// Makes ZTEVENTS.TXT from the fallback copy, line by line with CR LF line ends. A copy that
// fails half-way is removed again, so that a later run does not take the cut file for the
// whole one. Returns 0 or the DOS error.
int CopyEventsFile(platform::Dos& dos) {
  int error = 0;
  auto source = dos.Open(kEventsCopyFile, platform::OpenMode::kInput, error);
  if (!source) return error != 0 ? error : platform::dos_error::kFileNotFound;
  auto target = dos.Open(kEventsFile, platform::OpenMode::kOutput, error);
  if (!target) return error != 0 ? error : platform::dos_error::kPathFileAccess;
  LineReader reader(*source);
  LineReader::Line line;
  int write_error = 0;
  auto write = [&](std::string_view bytes) {
    if (write_error == 0) write_error = target->Append(bytes);
  };
  while (write_error == 0 && reader.Next(line, 0, write)) write("\r\n");
  if (write_error == 0) write_error = reader.Error();
  const int close_error = target->Close();
  if (write_error == 0) write_error = close_error;
  if (write_error != 0) (void)dos.Delete(kEventsFile);  // write_error is what is told
  return write_error;
}

}  // namespace

bool LineReader::Fill() {
  if (at_ < block_.size()) return true;
  if (end_) return false;
  block_.clear();
  at_ = 0;
  const int error = file_.Read(offset_, kBlockSize, block_);
  offset_ += static_cast<std::int64_t>(block_.size());
  if (error == platform::dos_error::kInputPastEnd) {
    end_ = true;
  } else if (error != 0) {
    error_ = error;
    end_ = true;
    block_.clear();
  }
  return !block_.empty();
}

bool LineReader::Next(Line& line, std::size_t keep,
                      const std::function<void(std::string_view)>& piece) {
  line.head.clear();
  line.blank = true;
  bool any = false;  // something of this line was seen (a byte or its line end)
  while (Fill()) {
    if (after_cr_) {
      after_cr_ = false;
      if (block_[at_] == '\n') {
        ++at_;
        continue;
      }
    }
    const std::size_t start = at_;
    while (at_ < block_.size() && block_[at_] != '\r' && block_[at_] != '\n' &&
           block_[at_] != kCtrlZ) {
      ++at_;
    }
    const std::string_view run(block_.data() + start, at_ - start);
    if (!run.empty()) {
      any = true;
      if (line.head.size() < keep) line.head.append(run.substr(0, keep - line.head.size()));
      if (line.blank && run.find_first_not_of(' ') != std::string_view::npos) line.blank = false;
      if (piece) piece(run);
    }
    if (at_ == block_.size()) continue;
    const char stop = block_[at_++];
    if (stop == kCtrlZ) {
      end_ = true;
      block_.clear();
      at_ = 0;
      return any;
    }
    after_cr_ = stop == '\r';
    return true;
  }
  return any;
}

int AddEventLines(ChartLayout& layout, platform::DosFile& file) {
  RowCounter& counter = layout.counter;
  // Read to the end even with no room left, so that what is left out can be told.
  bool room = counter.Step();
  LineReader reader(file);
  LineReader::Line line;
  while (reader.Next(line, 50)) {
    if (line.blank) continue;
    const std::string_view text = line.head;
    const std::string_view start_text = Columns(text, 1, 4);
    const std::string_view end_text = Columns(text, 6, 4);
    if (WholeNumber(start_text) < layout.firstYear) continue;
    if (WholeNumber(end_text) > layout.lastYear) continue;
    if (!room) {
      ++layout.cut.eventsLeftOut;
      continue;
    }
    const std::string label = TrimRight(Columns(text, 11, 40));
    RowSource row{RowSource::Kind::kEvent, counter.rowIndex,     0, 0, label,
                  std::string(start_text), std::string(end_text)};
    row.birthStored = TrimRight(start_text);
    row.deathStored = TrimRight(end_text);
    layout.RowRule(std::move(row));
    ++layout.cut.eventsShown;
    room = counter.FinishRow();
  }
  return reader.Error();
}

void AddEvents(ChartLayout& layout, platform::Dos& dos, platform::Screen& screen,
               platform::Clock& clock) {
  screen.Print("Reading ZTEVENTS.TXT file");
  screen.LineEnd();
  std::string_view name = kEventsFile;
  if (dos.FindFirst(kEventsFile) != platform::find_result::kFound) {
    if (dos.FindFirst(kEventsCopyFile) != platform::find_result::kFound) {
      screen.Print("file not found");
      screen.LineEnd();
      clock.Wait(2);
      return;
    }
    if (platform::FolderReadOnly(dos.HostPath("."))) {
      // A folder the user may only read keeps no copy: the spare copy is read where it lies,
      // which gives the lines the copy would hold.
      name = kEventsCopyFile;
    } else if (const int error = CopyEventsFile(dos); error != 0) {
      ReportFault(screen, clock, "Could not copy ZTEVENTS.ZTP to ZTEVENTS.TXT", error, 2);
      return;
    }
  }
  int error = 0;
  auto file = dos.Open(name, platform::OpenMode::kInput, error);
  if (!file) {
    ReportFault(screen, clock, "Could not read " + std::string(name), error, 2);
    return;
  }
  if (const int failed = AddEventLines(layout, *file); failed != 0)
    ReportFault(screen, clock, "Could not read all of " + std::string(name), failed, 2);
}

}  // namespace zt::chart
