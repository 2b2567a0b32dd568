// Fuzz target for the GEDCOM line reader and the character-set decoders: any bytes, read in any
// chunk sizes, give the same lines; every converted text is printable CP437; dates stay within
// their 15 characters. Built with -DZT_FUZZ_REPLAY it replays seeds and given files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/date.h"
#include "gedcom/line_reader.h"
#include "gedcom/names.h"
#include "gedcom/places.h"
#include "platform/text.h"

namespace {

using namespace zt::gedcom;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "gedcom reader: %s\n", what);
    std::abort();
  }
}

// Hands out the bytes a few at a time, so that line ends, UTF-16 pairs and UTF-8 sequences
// fall across reads.
class ChunkSource final : public ByteSource {
 public:
  ChunkSource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    n = std::min({n, step_, bytes_.size()});
    std::memcpy(buf, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

struct Seen {
  std::vector<std::string> lines;  // level, tag and value of each line
  std::vector<std::string> records;
};

Seen Read(ByteSource& source) {
  Seen seen;
  Report report(16);
  LineReader lines(source, report);
  RecordReader records(lines, report);
  Record r;
  while (records.Next(r)) {
    Check(r.size >= 1 && r.size <= kMaxRecordLines, "record size out of range");
    std::string all;
    for (std::size_t i = 0; i < r.size; ++i) {
      const Node& n = r.nodes[i];
      Check(n.level >= 0 && n.level <= 99, "level out of range");
      Check(i == 0 ? n.parent == -1 : (n.parent >= 0 && static_cast<std::size_t>(n.parent) < i),
            "parent after its child");
      all += std::to_string(n.level) + " " + n.tag + " " + n.value + "\n";
    }
    seen.records.push_back(all);
  }
  // The cap holds for each kind of line.
  for (ReportKind kind : {ReportKind::kSkipped, ReportKind::kRepaired, ReportKind::kShortened}) {
    const auto kept = std::count_if(report.lines().begin(), report.lines().end(),
                                    [&](const ReportLine& l) { return l.kind == kind; });
    Check(kept <= 16 && kept + report.not_kept(kind) == report.count(kind),
          "report kept more than its cap, or lost count");
  }
  return seen;
}

void Run(std::string_view bytes) {
  const std::size_t step = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 13 + 1;
  MemorySource whole(bytes);
  ChunkSource pieces(bytes, step);
  Seen a = Read(whole);
  Seen b = Read(pieces);
  Check(a.records == b.records, "the chunk size changed the records");

  const Charset sets[] = {Charset::kUtf8, Charset::kAnsel, Charset::kAscii, Charset::kAnsi,
                          Charset::kCp437};
  Cp437Converter conv(sets[step % 5]);
  std::string text = conv.Convert(bytes.substr(0, 4096));
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    Check(u >= 0x20 && u != 0x7F, "a control byte in converted text");
  }
  NormalisedDate d = NormaliseDate(text.substr(0, 200));
  Check(d.text.size() <= kDateWidth, "date longer than its field");
  ChosenName n = ChooseName(SplitName(text.substr(0, 300)), nullptr, "[", "]");
  Check(n.name.size() <= kNameWidth, "name longer than its field");
  // Two texts, two locations, two names, each fitting its field.
  const std::string first = CleanPlace(text.substr(0, 300)),
                    second = CleanPlace(text.substr(0, 90));
  if (first.empty() || second.empty()) return;
  PlaceNames places;
  const PlaceNames::Found one = places.Find(first, 1), two = places.Find(second, 2);
  Check(one.name.size() <= kPlaceWidth && two.name.size() <= kPlaceWidth,
        "place longer than its field");
  Check(two.added == (zt::Upper(first) != zt::Upper(second)),
        "one text two places, or two texts one");
  Check(!two.added || zt::Upper(one.name) != zt::Upper(two.name), "two places of one name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      "",
      "0 HEAD\r\n1 CHAR ANSEL\r\n0 @I1@ INDI\r\n1 NAME Jos\xE2"
      "e /M\xE8uller/\r\n0 TRLR\r\n",
      "\xEF\xBB\xBF"
      "0 HEAD\n1 NAME Wa\xC5\x82\xC4\x99sa\n2 CONC x\n3 CONT y\n",
      std::string("\xFF\xFE"
                  "0\0 \0H\0E\0A\0D\0\r\0\n\0\x3D\xD8",
                  18),
      std::string("\xFE\xFF\0"
                  "0\0 \0X\xD8\x3D",
                  10),
      "0 @I1@ INDI\n5 DATE 12 FEB 1750/51\n1 BIRT\n2 DATE BET @#DHEBREW@ 5 TSH 5610 AND 1850\n",
      "\r\r\n\n\r1\n@\n0 @@ X\n0 @a@\n99 T\n100 T\n",
      std::string(70000, 'x') + "\n0 " + std::string(70000, 'T'),
      "1 NAME /" + std::string(100, 'a') + "/ " + std::string(100, 'b'),
      // UTF-16 without a mark, handed out in reads shorter than the bytes that tell it.
      std::string("\0"
                  "0\0\t\0"
                  "0\0Z",
                  8),
  };
  return zt::fuzz::Replay(argc, argv, seeds, "gedcom reader", [](std::string_view s) { Run(s); });
}
#endif
