// The import report.
#include "gedcom/report.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zt::gedcom {

void Report::Add(std::int64_t line, bool skipped, std::string_view text) {
  (skipped ? skipped_ : repaired_) += 1;
  if (lines_.size() < cap_) lines_.push_back({line, skipped, std::string(text)});
}

void Report::MoveInto(Report& to) {
  std::int64_t skipped = skipped_, repaired = repaired_;
  for (ReportLine& l : lines_) {
    (l.skipped ? skipped : repaired) -= 1;
    (l.skipped ? to.skipped_ : to.repaired_) += 1;
    if (to.lines_.size() < to.cap_) to.lines_.push_back(std::move(l));
  }
  // Those beyond this cap came after every kept one, so `to` is full by then: counted only.
  to.skipped_ += skipped;
  to.repaired_ += repaired;
  lines_.clear();
  skipped_ = repaired_ = 0;
}

void Report::Print(std::ostream& out) const {
  for (const auto& l : lines_) {
    if (l.line > 0) out << "line " << l.line << ": ";
    out << (l.skipped ? "skipped: " : "repaired: ") << l.text << '\n';
  }
  if (not_kept() > 0) out << "... and " << not_kept() << " more lines skipped or repaired\n";
}

std::string Quote(std::string_view raw, std::size_t width) {
  // UTF-8 letters are shown as they are; any other byte beyond ASCII, and control bytes, as "?".
  std::string out;
  std::size_t i = 0, shown = 0;
  for (; i < raw.size() && shown < width; ++shown) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += raw[i++];
      continue;
    }
    const Utf8Step step = DecodeUtf8(raw.substr(i));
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
