// The import's account of what it did with the file: every line it skipped, repaired or
// shortened, with its line number, the first lines of each kind kept up to a cap and the rest
// counted.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

// Left out; changed so that it could be read or stored; cut to fit its field.
enum class ReportKind { kSkipped, kRepaired, kShortened };
inline constexpr std::size_t kReportKinds = 3;

struct ReportLine {
  std::int64_t line = 0;  // line of the file, from 1; 0 for the file as a whole
  ReportKind kind = ReportKind::kRepaired;
  std::string text;  // UTF-8: what was wrong and what was done
};

class Report {
 public:
  // `cap`: the lines kept of each kind, so that a flood of one kind never hides another.
  explicit Report(std::size_t cap = 200) : cap_(cap) {}

  void Skipped(std::int64_t line, std::string_view text) { Add(line, ReportKind::kSkipped, text); }
  void Repaired(std::int64_t line, std::string_view text) {
    Add(line, ReportKind::kRepaired, text);
  }
  void Shortened(std::int64_t line, std::string_view text) {
    Add(line, ReportKind::kShortened, text);
  }
  void Add(std::int64_t line, ReportKind kind, std::string_view text);

  // In the order they were made.
  const std::vector<ReportLine>& lines() const { return lines_; }
  std::int64_t count(ReportKind kind) const { return counts_[Index(kind)]; }
  std::int64_t skipped() const { return count(ReportKind::kSkipped); }
  std::int64_t repaired() const { return count(ReportKind::kRepaired); }
  std::int64_t shortened() const { return count(ReportKind::kShortened); }
  std::int64_t total() const { return skipped() + repaired() + shortened(); }
  // Those of a kind counted beyond the cap.
  std::int64_t not_kept(ReportKind kind) const {
    return count(kind) - static_cast<std::int64_t>(kept_[Index(kind)]);
  }

  // One line each ("line 12: skipped: ..."), then for each kind the count of those beyond the
  // cap.
  void Print(std::ostream& out) const;
  // Adds this report's lines after those of `to`, as if they had been made there, and
  // empties this one. With a cap no smaller than that of `to`, what `to` keeps is exactly what
  // making them there would have kept.
  void MoveInto(Report& to);

 private:
  static std::size_t Index(ReportKind kind) { return static_cast<std::size_t>(kind); }
  void Keep(ReportLine line);

  std::size_t cap_;
  std::vector<ReportLine> lines_;
  std::array<std::int64_t, kReportKinds> counts_{};
  std::array<std::size_t, kReportKinds> kept_{};
};

// "skipped", "repaired", "shortened".
const char* ReportKindName(ReportKind kind);

// A piece of the file quoted in a report line: printable ASCII and UTF-8 letters as they are,
// other bytes as "?", cut to `width` characters.
std::string Quote(std::string_view raw, std::size_t width = 40);
// A text as the database holds it (CP437) quoted in a report line, in UTF-8, cut to `width`
// characters.
std::string QuoteCp437(std::string_view cp437, std::size_t width = 40);

}  // namespace zt::gedcom
