// The import's account of what it did with the file: every line it skipped or repaired, with
// its line number, kept up to a cap and counted beyond it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

struct ReportLine {
  std::int64_t line = 0;  // line of the file, from 1; 0 for the file as a whole
  bool skipped = false;   // skipped, else repaired
  std::string text;       // UTF-8: what was wrong and what was done
};

class Report {
 public:
  explicit Report(std::size_t cap = 200) : cap_(cap) {}

  void Skipped(std::int64_t line, std::string_view text) { Add(line, true, text); }
  void Repaired(std::int64_t line, std::string_view text) { Add(line, false, text); }

  const std::vector<ReportLine>& lines() const { return lines_; }
  std::int64_t skipped() const { return skipped_; }
  std::int64_t repaired() const { return repaired_; }
  std::int64_t total() const { return skipped_ + repaired_; }
  std::int64_t not_kept() const { return total() - static_cast<std::int64_t>(lines_.size()); }

  // One line each ("line 12: skipped: ..."), then the count of those beyond the cap.
  void Print(std::ostream& out) const;
  // Adds this report's lines after those of `to`, as if they had been made there, and
  // empties this one. With a cap no smaller than that of `to`, what `to` keeps is exactly what
  // making them there would have kept.
  void MoveInto(Report& to);

 private:
  void Add(std::int64_t line, bool skipped, std::string_view text);

  std::size_t cap_;
  std::vector<ReportLine> lines_;
  std::int64_t skipped_ = 0;
  std::int64_t repaired_ = 0;
};

// A piece of the file quoted in a report line: printable ASCII and UTF-8 letters as they are,
// other bytes as "?", cut to `width` characters.
std::string Quote(std::string_view raw, std::size_t width = 40);
// A text as the database holds it (CP437) quoted in a report line, in UTF-8, cut to `width`
// characters.
std::string QuoteCp437(std::string_view cp437, std::size_t width = 40);

}  // namespace zt::gedcom
