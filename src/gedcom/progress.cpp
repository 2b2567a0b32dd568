// The import's progress ticker and line.
#include "gedcom/progress.h"

#include <algorithm>
#include <cstdio>

namespace zt::gedcom {
namespace {

// ProgressTicker::Look turns the reading position and the clock into an ImportProgress and hands
// it to the request's callback. ProgressText puts such a value into words, and ProgressLine writes
// them over those already on the terminal. Ticker and line share no state: the callback is what
// can join them.
constexpr auto kInterval = std::chrono::milliseconds(200);  // five lines a second at most

// Of the whole import, the part each stage takes: writing costs about twice the indexing.
constexpr double kIndexingShare = 0.3;

// 1234567 -> "1,234,567".
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Goes from the right, so an insertion leaves the places still to come unmoved: 1234567 gets its
  // commas at 4, then at 1.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return n < 0 ? "-" + digits : digits;
}

std::string People(std::int64_t n) {
  return Grouped(n) + (n == 1 ? " person" : " people");
}

std::string Clock(double seconds) {
  // Rounded before it is split, so that 59.6 seconds carry over to 1:00.
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

ProgressTicker::ProgressTicker(const ImportRequest& request, ImportProgress::Stage stage,
                               const InputSource* file, Clock::time_point import_start)
    : request_(request),
      stage_(stage),
      file_(file),
      import_start_(import_start),
      stage_start_(Clock::now()),
      last_(stage_start_) {}

void ProgressTicker::Look(std::int64_t people, bool now) {
  if (!request_.progress) return;
  const Clock::time_point t = Clock::now();
  // last_ begins as the stage's start, so the first unforced telling comes at least 200 ms into
  // the stage.
  if (!now && t - last_ < kInterval) return;
  last_ = t;
  ImportProgress p;
  p.stage = stage_;
  p.bytes = file_ ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, file_->bytes_read())) : 0;
  p.size = file_ ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, file_->size())) : 0;
  p.people = people;
  p.stage_seconds = std::chrono::duration<double>(t - stage_start_).count();
  p.seconds = std::chrono::duration<double>(t - import_start_).count();
  request_.progress(p);
}

std::string ProgressText(const ImportProgress& p) {
  if (p.stage == ImportProgress::kFinishing) {
    return "finishing the database files, " + People(p.people) + ", " + Clock(p.seconds) +
           " so far";
  }
  std::string text = p.stage == ImportProgress::kIndexing ? "indexing" : "writing";
  double done = -1;  // of the whole import
  if (p.size > 0) {
    const double read = std::min(1.0, static_cast<double>(p.bytes) / static_cast<double>(p.size));
    done = p.stage == ImportProgress::kIndexing ? kIndexingShare * read
                                                : kIndexingShare + (1 - kIndexingShare) * read;
    text += " " + std::to_string(static_cast<int>(read * 100)) + "%";
  }
  text += ", " + People(p.people);
  if (p.stage_seconds >= 0.5) {
    text += ", " +
            Grouped(static_cast<std::int64_t>(static_cast<double>(p.people) / p.stage_seconds)) +
            " people/s";
  }
  // A quarter of the writing is 0.3 + 0.7 * 0.25 = 0.475 of the import; after 4 seconds, 4 * 0.525
  // / 0.475 gives 0:04 left.
  if (done > 0.01 && p.seconds >= 1) text += ", " + Clock(p.seconds * (1 - done) / done) + " left";
  // A terminal 80 wide would wrap a longer line, and '\r' goes back only to the start of the last
  // row.
  return text.substr(0, 79);
}

void ProgressLine::Show(const ImportProgress& p) {
  const std::string text = ProgressText(p);
  out_ << '\r' << text;
  // Blanks cover the old line's tail; the text is then written again to leave the cursor at its
  // end.
  if (text.size() < shown_) out_ << std::string(shown_ - text.size(), ' ') << '\r' << text;
  out_.flush();
  shown_ = text.size();
}

void ProgressLine::Clear() {
  if (shown_ == 0) return;
  out_ << '\r' << std::string(shown_, ' ') << '\r';
  out_.flush();
  shown_ = 0;
}

}  // namespace zt::gedcom
