// The line reader and the record gatherer: line ends, malformed lines, level jumps, CONC/CONT.
#include "gedcom/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zt::gedcom {
namespace {

// Runs the reader to the end over bytes in memory and copies each line out, since the reader fills
// the same GedcomLine again.
std::vector<GedcomLine> ReadAll(std::string_view bytes, Report& report) {
  MemorySource src(bytes);
  LineReader reader(src, report);
  std::vector<GedcomLine> out;
  GedcomLine line;
  while (reader.Next(line)) out.push_back(line);
  return out;
}

TEST(LineReader, ParsesFieldsAndEveryLineEnd) {
  Report report;
  // Mixes CR LF, a lone CR, a lone LF, and a last line with no line end, along with a lower-case
  // tag and blanks before a level.
  auto lines = ReadAll(
      "0 HEAD\r\n1 CHAR ANSEL\r0 @I1@ indi\n1 NAME John /Smith/\n\r"
      "  2 GIVN  John\n0 TRLR",
      report);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].number, 2);
  EXPECT_EQ(lines[1].value, "ANSEL");
  EXPECT_EQ(lines[2].xref, "I1");
  EXPECT_EQ(lines[2].tag, "INDI");
  EXPECT_EQ(lines[3].value, "John /Smith/");
  // LF then CR: the CR ends an empty line, so the count goes on as an editor shows it.
  EXPECT_EQ(lines[4].number, 6);
  EXPECT_EQ(lines[4].level, 2);
  EXPECT_EQ(lines[4].value, " John");  // one delimiter; the rest is the value
  EXPECT_EQ(lines[5].tag, "TRLR");
  EXPECT_EQ(report.total(), 0);
}

TEST(LineReader, SkipsMalformedLinesWithTheirNumbers) {
  Report report;
  auto lines = ReadAll(
      "0 HEAD\nNAME John\n1\n1 @X1 NOTE\n1 N@ME x\n\x01\x02\xFF\n123 TAG\n1 DATE 1850\n", report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].number, 8);
  ASSERT_EQ(report.skipped(), 6);
  std::vector<std::int64_t> numbers;
  for (const auto& l : report.lines()) numbers.push_back(l.line);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7}));
}

TEST(LineReader, CutsOverlongLines) {
  Report report;
  std::string big = "1 NOTE " + std::string(kMaxLineBytes * 2, 'x') + "\n1 DATE 1850\n";
  auto lines = ReadAll(big, report);
  ASSERT_EQ(lines.size(), 2u);
  // The limit covers the whole line, and "1 NOTE " takes 7 bytes of it.
  EXPECT_EQ(lines[0].value.size(), kMaxLineBytes - 7);
  // Number 2 shows that the cut-off rest was dropped and not read as a line of its own.
  EXPECT_EQ(lines[1].number, 2);
  EXPECT_EQ(report.repaired(), 1);
}

TEST(LineReader, Utf16FileArrivesAsUtf8) {
  std::string text = "0 HEAD\r\n1 NAME Zo\xC3\xAB\r\n";
  // The little-endian byte-order mark, by which the reader picks the conversion.
  std::string le = "\xFF\xFE";
  // Only the ASCII and the one Latin-1 letter: each code unit is the byte and a zero.
  for (unsigned char c : std::string("0 HEAD\r\n1 NAME Zo\xEB\r\n")) {
    le += static_cast<char>(c);
    le += '\0';
  }
  Report report;
  auto lines = ReadAll(le, report);
  ASSERT_EQ(lines.size(), 2u);
  // The code unit 00EB comes out as the two UTF-8 bytes C3 AB.
  EXPECT_EQ(lines[1].value, "Zo\xC3\xAB");
}

// Hands out its bytes a few at a time, so that characters are cut by the ends of the reads.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // Capping each read at step_ makes every refill small, which exercises the carried character
    // and the repeated first read.
    n = std::min({n, step_, bytes_.size()});
    std::copy_n(bytes_.data(), n, buf);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

// Each case runs with the file read whole and in steps of 1, 2 and 3 bytes; the answers must not
// depend on where the reads cut.
TEST(LineReader, TracksWhetherTheBytesAreStrictUtf8AndPastLatin) {
  struct Case {
    const char* what;
    std::string name;
    bool utf8;
    std::u32string past_latin = {};  // the first letter of each block
  } cases[] = {
      {"two-byte letter", "Zo\xC3\xAB", true},
      {"the last Latin block's letter", "\xC9\x8F", true},
      {"three- and four-byte characters", "\xE2\x82\xAC \xF0\x9F\x98\x80", true,
       U"\u20AC\U0001F600"},
      {"Greek", "\xCE\xB1", true, U"\u03B1"},
      {"Han", "Wang \xE7\x8E\x8B", true, U"\u738B"},
      {"one letter of each block, in the order read",
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE7\x8E\x8B \xD0\x9F \xCE\xB1", true,
       U"\u0418\u738B\u03B1"},
      {"ASCII only: nothing to go by", "Zoe", false},
      {"a Latin-1 byte", "Zo\xEB", false},
      {"overlong three-byte form", "\xE0\x80\xAF", false},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short by a blank", "\xE2\x82 x", false},
      {"file ends inside a character", "\xE2\x82", false},
  };
  for (const auto& c : cases) {
    // The 14 bytes put before the name make reads of 3 cut the Greek case's letter, bytes 15 and
    // 16, in two. No line end follows, so the last case really ends inside its character.
    const std::string file = "0 HEAD\n1 NAME " + c.name;
    for (std::size_t step : {file.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.what) + ", read " + std::to_string(step) + " at a time");
      Report report;
      TrickleSource src(file, step);
      LineReader reader(src, report);
      GedcomLine l;
      // The answers cover only the bytes read so far, so the reader is drained first.
      while (reader.Next(l)) {
      }
      EXPECT_EQ(reader.LooksUtf8(), c.utf8);
      EXPECT_EQ(reader.SawPastLatin(), !c.past_latin.empty());
      EXPECT_TRUE(reader.PastLatinLetters() == c.past_latin);
    }
  }
}

// One input covers a stray line before the first record, a level jump, and text joined by CONC and
// CONT.
TEST(RecordReader, GathersRecordsJoinsTextAndRepairsLevels) {
  Report report;
  MemorySource src(
      "1 NOTE stray\n"
      "0 @I1@ INDI\n"
      "1 NAME John /Smith/\n"
      "1 BIRT\n"
      "3 DATE 1850\n"  // jumps from 1 to 3
      "1 NOTE first\n"
      "2 CONC  half\n"
      "2 CONT second\n"
      "0 TRLR\n");
  LineReader lines(src, report);
  // Both readers write to the same report, so its entries come in the order of the file.
  RecordReader records(lines, report);
  Record r;
  ASSERT_TRUE(records.Next(r));
  EXPECT_EQ(r.xref, "I1");
  EXPECT_EQ(r.tag(), "INDI");
  int birt = r.Child(0, "BIRT");
  // Stops the test here if BIRT is missing, as -1 is no valid parent for the lookup below.
  ASSERT_GT(birt, 0);
  // Found under BIRT because the jump to level 3 was read as level 2.
  EXPECT_EQ(r.ChildValue(birt, "DATE"), "1850");
  // Of the two blanks after CONC the first is the delimiter and the second belongs to the text,
  // giving "first half".
  EXPECT_EQ(r.ChildValue(0, "NOTE"), "first half\nsecond");
  EXPECT_EQ(r.Child(0, "DATE"), -1);  // the date belongs to BIRT, not to the person
  // The TRLR line was already read while the first record was gathered; it comes back as a record
  // of its own.
  ASSERT_TRUE(records.Next(r));
  EXPECT_EQ(r.tag(), "TRLR");
  EXPECT_FALSE(records.Next(r));
  EXPECT_TRUE(records.saw_trailer());
  ASSERT_EQ(report.lines().size(), 2u);
  EXPECT_EQ(report.lines()[0].line, 1);
  EXPECT_EQ(report.lines()[0].kind, ReportKind::kSkipped);
  EXPECT_EQ(report.lines()[1].line, 5);
  EXPECT_EQ(report.lines()[1].kind, ReportKind::kRepaired);
}

}  // namespace
}  // namespace zt::gedcom
