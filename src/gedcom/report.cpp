// The import report.
#include "gedcom/report.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zt::gedcom {

// Counts and stores what the import reports, prints it, and quotes file or database text for it.
// Add counts a line and then passes it to Keep, which stores it only while its kind is under the
// cap; Print shows the stored lines and derives the rest from the counts. The two quoting
// functions keep control bytes out of the output.
const char* ReportKindName(ReportKind kind) {
  switch (kind) {
    case ReportKind::kSkipped:
      return "skipped";
    case ReportKind::kShortened:
      return "shortened";
    case ReportKind::kRepaired:
      break;
  }
  return "repaired";
}

void Report::Keep(ReportLine line) {
  std::size_t& kept = kept_[Index(line.kind)];
  if (kept >= cap_) return;
  ++kept;
  lines_.push_back(std::move(line));
}

void Report::Add(std::int64_t line, ReportKind kind, std::string_view text) {
  // Counted before Keep may drop it: with a cap of 200, 250 lines of one kind leave 200 stored and
  // not_kept at 50.
  ++counts_[Index(kind)];
  Keep({line, kind, std::string(text)});
}

void Report::MoveInto(Report& to) {
  // Those beyond this cap came after every kept one of their kind, so `to` is full of that
  // kind by then: counted only.
  for (std::size_t k = 0; k < kReportKinds; ++k) to.counts_[k] += counts_[k];
  // Keep rather than Add, since the counts were already added above and would double.
  for (ReportLine& l : lines_) to.Keep(std::move(l));
  lines_.clear();
  counts_ = {};
  kept_ = {};
}

void Report::Print(std::ostream& out) const {
  for (const auto& l : lines_) {
    if (l.line > 0) out << "line " << l.line << ": ";
    out << ReportKindName(l.kind) << ": " << l.text << '\n';
  }
  for (ReportKind kind : {ReportKind::kSkipped, ReportKind::kRepaired, ReportKind::kShortened}) {
    if (not_kept(kind) > 0)
      out << "... and " << not_kept(kind) << " more lines " << ReportKindName(kind) << "\n";
  }
}

std::string Quote(std::string_view raw, std::size_t width) {
  // UTF-8 letters are shown as they are; any other byte beyond ASCII, and control bytes, as "?".
  std::string out;
  // `i` counts bytes and `shown` characters, so a two-byte letter uses one place of the width.
  std::size_t i = 0, shown = 0;
  for (; i < raw.size() && shown < width; ++shown) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += raw[i++];
      continue;
    }
    const Utf8Step step = DecodeUtf8(raw.substr(i));
    // Code points below 0xA0 that get here are control characters; they become "?" byte by byte.
    if (step.kind == Utf8Step::Kind::kChar && step.cp >= 0xA0) {
      out.append(raw.substr(i, step.length));
      i += step.length;
    } else {
      out += '?';
      ++i;
    }
  }
  if (i < raw.size()) out += "...";
  return out;
}

std::string QuoteCp437(std::string_view cp437, std::size_t width) {
  std::string out;
  // CP437 has one byte per character, so this cut never splits one.
  for (char c : cp437.substr(0, width)) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F)
      out += '?';
    else
      AppendUtf8(out, Cp437ToUnicode(b));
  }
  if (cp437.size() > width) out += "...";
  return out;
}

}  // namespace zt::gedcom
