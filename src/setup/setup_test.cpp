// The setup command: the data it writes, refusing to overwrite, and single-option changes.

#include "setup/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "chart/output/letter_file.h"
#include "database/name_key.h"
#include "fileutil/word_table.h"
#include "platform/text.h"
#include "toolkit/option_table.h"

namespace zt::setup {
namespace {
namespace fs = std::filesystem;

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zt-setup-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines of a CR LF file; a bare LF or CR fails the test.
std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "last line has no CR LF";
      end = bytes.size();
    }
    std::string line(bytes.substr(start, end - start));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << lines.size() + 1;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

struct SetupRun {
  int status;
  std::string out;
  std::string err;
};

SetupRun RunCommand(const std::vector<std::string>& args, bool err_is_terminal = false) {
  std::ostringstream out, err;
  int status = RunSetup(args, out, err, err_is_terminal);
  return {status, out.str(), err.str()};
}

std::string OptionValue(const std::string& image, std::string_view name) {
  const OptionInfo* option = FindOption(name);
  if (option == nullptr) return "<no such option>";
  return ReadOptionValue(image, *option).value_or("<unreadable>");
}

TEST(SetupData, CrLfConversion) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"", ""},
                                                                  {"a", "a\r\n"},
                                                                  {"a\nb\n", "a\r\nb\r\n"},
                                                                  {"a\r\nb", "a\r\nb\r\n"},
                                                                  {"\n\n", "\r\n\r\n"},
                                                                  {"x  \n", "x  \r\n"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(WithCrLf(text), expected) << text;
}

TEST(SetupData, OptionsFileHasEveryLineInShape) {
  const std::string image = DefaultOptionsImage();
  ASSERT_EQ(image.size(), kOptionsImageSize);
  std::size_t crlf_count = 0;
  for (const OptionLine& line : OptionFileLines()) {
    const std::size_t end = line.offset + RecordLength(line.view) - 2;
    EXPECT_EQ(image.substr(end, 2), "\r\n") << ViewName(line.view) << " " << line.record;
    // Only the line ends are control bytes.
    const std::string body = image.substr(line.offset, end - line.offset);
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << line.record;
    ++crlf_count;
  }
  std::size_t found = 0;
  for (std::size_t at = image.find("\r\n"); at != std::string::npos;
       at = image.find("\r\n", at + 2)) {
    ++found;
  }
  EXPECT_EQ(found, crlf_count);
  // The records the program never reads still hold a number.
  EXPECT_EQ(image.substr(FieldOffset(OptionView::kShort, 4), 3), "  0");
  EXPECT_EQ(image.substr(FieldOffset(OptionView::kShort, 179), 3), "  0");
}

TEST(SetupData, OptionsFileCarriesTheChosenDefaults) {
  const std::string image = DefaultOptionsImage();
  for (const OptionInfo& option : OptionTable()) {
    EXPECT_EQ(OptionValue(image, option.name), option.default_value) << option.name;
  }
  const std::vector<std::pair<std::string_view, std::string>> chosen = {
      {"HighlightColour", "14"},
      {"BackColour", "1"},
      {"TextColour", "7"},
      {"PrinterSequence1.1", "27"},
      {"PrinterSequence1.2", "64"},
      {"PrinterSequence2.3", "15"},
      {"LineEnd", "0"},
      {"LifeLineChar", "196"},
      {"BirthMarkChar", "195"},
      {"DefaultOutput", "2"},
      {"RequireEnter", "1"},
      {"EscapeQuits", "1"},
      {"HelpKeyF10", "0"},
      {"ExactNameFirst", "1"},
      {"ReferenceRightAligned", "0"},
      {"SecondDateLabel", "Baptized"},
      {"DataPathSetting", ""},
      {"OutputDestination", ""},
      {"SurnameOpen", "["},
      {"SurnameClose", "]"}};
  for (const auto& [name, value] : chosen) EXPECT_EQ(OptionValue(image, name), value) << name;
  // Marks are stored right-aligned, so reading drops no part of them; the exit write-back
  // byte starts blank.
  EXPECT_EQ(image.substr(FieldOffset(OptionView::kShort, 103), 3), "  [");
  EXPECT_EQ(image[1975], ' ');
  EXPECT_EQ(image.substr(0, 11), "00001  14\r\n");
}

TEST(SetupData, CommittedOptionsFileIsTheGeneratedOne) {
  EXPECT_EQ(ReadFile(fs::path(ZT_DATA_DIR) / "ZTOPTION.DT5"), DefaultOptionsImage())
      << "regenerate data/ZTOPTION.DT5 with zt-setup";
}

TEST(SetupData, LanguageFileHasAWordForEveryUse) {
  const std::string bytes = LanguageFileBytes();
  EXPECT_GE(bytes.size(), 200u);
  const std::vector<std::string> lines = CrLfLines(bytes);
  ASSERT_GE(lines.size(), 150u);
  auto word = [&](int n) { return lines[n - 1]; };
  EXPECT_EQ(word(51), "JanFebMarAprMayJunJulAugSepOctNovDec");
  // Particles (11-22) and suffix beginnings (25-33) are compared upper-cased; 23 and 24 are
  // the date labels between them.
  for (int n = 11; n <= 33; ++n) {
    if (n == 23 || n == 24) continue;
    EXPECT_FALSE(word(n).empty()) << n;
    EXPECT_EQ(Upper(word(n)), word(n)) << n;
  }
  // Suffix beginnings are compared with the first three characters of a word.
  for (int n = 25; n <= 33; ++n) EXPECT_EQ(word(n).size(), 3u) << n;
  // Particles are compared with a whole word, so they hold no blank.
  for (int n = 11; n <= 22; ++n) EXPECT_EQ(word(n).find(' '), std::string::npos) << n;
  EXPECT_EQ(Upper(word(63)), word(63));
  EXPECT_FALSE(word(63).empty());
  // Placed texts stay inside their rows: word, column, last column allowed.
  const std::vector<std::tuple<int, int, int>> placed = {
      {2, 53, 79}, {3, 51, 79}, {4, 55, 79}, {5, 55, 79},       {6, 55, 79}, {7, 55, 79},
      {8, 1, 76},  {10, 1, 76}, {41, 1, 79}, {43, 34, 80 - 15}, {9, 1, 79}};
  for (const auto& [n, column, last] : placed) {
    EXPECT_LE(column + static_cast<int>(word(n).size()) - 1, last) << "word " << n;
  }
  // The chart verb leads "ancestors of" before the field at column 26.
  for (int n : {66, 67}) EXPECT_LE(2 + word(n).size() + 13, 26u) << n;
  // Every word the program reads has a text.
  for (int n = 1; n <= 68; ++n) {
    if (n != 51) {
      EXPECT_FALSE(TrimRight(word(n)).empty()) << "word " << n;
    }
  }
  // Trimmed captions keep a separator before what follows them.
  EXPECT_EQ(TrimRight(word(42)).back(), ':');
}

TEST(SetupData, ShippedParticlesAndSuffixesGiveTheSurnameKey) {
  // Suffix words are compared with three bytes of the blank-padded name, so a two-letter
  // suffix needs its trailing blank in the word table.
  const database::NameKeyRule rule =
      database::NameKeyRule::FromWords(WordTable(CrLfLines(LanguageFileBytes())), "[", "]");
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"John Smith Jr", "SMITHJOHN "},  {"John Smith Jr.", "SMITHJOHN "},
      {"Henry Ford III", "FORD HENRY"}, {"Mary Jones PhD", "JONESMARY "},
      {"Anna de Vries", "DE VRANNA "},  {"Karl von Habsburg", "VON HKARL "},
      {"Mary St. Clair", "ST. CMARY "}, {"Peter Decker", "DECKEPETER"},
      {"Jose Esquivel", "ESQUIJOSE "},  {"Maria [de la Cruz] Lopez", "DE LAMARIA"}};
  for (const auto& [name, key] : cases) EXPECT_EQ(database::BuildNameKey(name, rule), key) << name;
}

TEST(SetupData, EventsFileLinesFollowTheColumns) {
  const std::vector<std::string> lines = CrLfLines(EventsFileBytes());
  EXPECT_GE(lines.size(), 20u);
  EXPECT_LE(lines.size(), 40u);
  const auto now = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const int this_year = static_cast<int>(now.year());
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), 11u);
    EXPECT_LE(line.size(), 50u);
    EXPECT_EQ(line[4], ' ');
    EXPECT_EQ(line[9], ' ');
    const int start = WholeNumber(line.substr(0, 4));
    const int end = WholeNumber(line.substr(5, 4));
    EXPECT_GE(start, 1600);
    EXPECT_LE(start, this_year);
    if (end != 0) {
      EXPECT_GE(end, start);
      EXPECT_LE(end, this_year);
    }
    // Without an end year an event after 1890 would be drawn as still going on.
    if (start > 1890) {
      EXPECT_NE(end, 0);
    }
    EXPECT_NE(line[10], ' ');
  }
}

// Glyph g's dot at (row, col) as drawn: row 0 the top (byte 11), col 0 the left (bit 7).
bool Ink(const std::string& file, int g, int row, int col) {
  const auto byte = static_cast<unsigned char>(file[static_cast<std::size_t>(11 * g + 10 - row)]);
  return (byte & (0x80 >> col)) != 0;
}

TEST(SetupData, LetterFileHoldsEveryGlyphWhereTheRuleLooksForIt) {
  std::string bytes, error;
  std::vector<int> codes;
  ASSERT_TRUE(LetterFileFromDrawings(ReadFile(fs::path(ZT_DATA_DIR) / "sideways_glyphs.txt"), bytes,
                                     error, &codes))
      << error;
  EXPECT_EQ(bytes, LetterFileBytes());
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(chart::kLetterFileSize));
  for (int g = 0; g < chart::kGlyphCount; ++g) {
    // Each header names a character that the glyph rule sends to that very glyph.
    EXPECT_EQ(chart::GlyphOf(static_cast<unsigned char>(codes[static_cast<std::size_t>(g)])), g)
        << "glyph " << g;
    const std::string_view cell(bytes.data() + 11 * g, 11);
    // Every character but the blank has ink, and no two glyphs look alike.
    if (g > 0) {
      EXPECT_NE(cell.find_first_not_of('\0'), std::string_view::npos) << "glyph " << g;
    }
    for (int other = 0; other < g; ++other) {
      EXPECT_NE(cell, std::string_view(bytes.data() + 11 * other, 11))
          << "glyphs " << other << " and " << g;
    }
  }
  EXPECT_EQ(bytes.substr(0, 11), std::string(11, '\0'));
  // The box pieces: strokes up and down meet in one column at the top and bottom rows, strokes
  // left and right in one row at the side edges, so that neighbours join.
  struct Piece {
    unsigned char code;
    bool up, down, left, right;
  } pieces[] = {{196, 0, 0, 1, 1}, {179, 1, 1, 0, 0}, {192, 1, 0, 0, 1}, {195, 1, 1, 0, 1},
                {194, 0, 1, 1, 1}, {218, 0, 1, 0, 1}, {191, 0, 1, 1, 0}, {217, 1, 0, 1, 0},
                {197, 1, 1, 1, 1}, {180, 1, 1, 1, 0}, {193, 1, 0, 1, 1}};
  const int v = 3, h = 5;  // the stroke column and row of the vertical line and horizontal line
  for (const Piece& p : pieces) {
    const int g = chart::GlyphOf(p.code);
    EXPECT_TRUE(chart::IsBoxGlyph(g));
    EXPECT_EQ(Ink(bytes, g, 0, v), p.up) << int{p.code};
    EXPECT_EQ(Ink(bytes, g, 10, v), p.down) << int{p.code};
    EXPECT_EQ(Ink(bytes, g, h, 0), p.left) << int{p.code};
    EXPECT_EQ(Ink(bytes, g, h, 7), p.right) << int{p.code};
  }
}

TEST(SetupData, MalformedDrawingsAreRefused) {
  const std::string whole = ReadFile(fs::path(ZT_DATA_DIR) / "sideways_glyphs.txt");
  const std::size_t second = whole.find("glyph 1 ");
  const std::size_t third = whole.find("glyph 2 ");
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {whole.substr(0, second) + whole.substr(third), "glyph 1 is not drawn"},
      {whole + whole.substr(second, third - second), "drawn twice"},
      {whole.substr(0, third - 10) + "\n" + whole.substr(third), "too few rows"},
      {whole.substr(0, third) + "........\n" + whole.substr(third), "outside a glyph"},
      {whole.substr(0, second + 20) + "x" + whole.substr(second + 21), "8 of"},
      {"glyph 148 code 32\n", "G 0-147"},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(LetterFileFromDrawings(c.text, bytes, error)) << c.why;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(SetupCommand, MakesAWorkingFolderAndRefusesToOverwriteIt) {
  TempDir temp;
  const fs::path dir = temp.path() / "work";
  SetupRun first = RunCommand({dir.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(ReadFile(dir / "LANGUAGE.ZTG"), LanguageFileBytes());
  EXPECT_EQ(ReadFile(dir / "ZTOPTION.DT5"), DefaultOptionsImage());
  EXPECT_EQ(ReadFile(dir / "ZTEVENTS.TXT"), EventsFileBytes());
  EXPECT_EQ(ReadFile(dir / "ZTEVENTS.ZTP"), EventsFileBytes());
  EXPECT_EQ(ReadFile(dir / "SIDEWAYS.DTA"), LetterFileBytes());

  WriteFile(dir / "ZTEVENTS.TXT", "1900 1910 my own event\r\n");
  SetupRun again = RunCommand({dir.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("ZTEVENTS.TXT"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(dir / "ZTEVENTS.TXT"), "1900 1910 my own event\r\n");

  SetupRun forced = RunCommand({"--force", dir.string()});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadFile(dir / "ZTEVENTS.TXT"), EventsFileBytes());
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 5);
}

TEST(SetupCommand, RecoverNamesAFolderThatIsNotOne) {
  TempDir temp;
  WriteFile(temp.path() / "file", "a file");
  for (const fs::path& dir : {temp.path() / "gone", temp.path() / "file"}) {
    const SetupRun run = RunCommand({dir.string(), "--recover"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zt-setup: " + dir.string() + " is not a folder\n");
  }
  EXPECT_FALSE(fs::exists(temp.path() / "gone"));
  EXPECT_EQ(ReadFile(temp.path() / "file"), "a file");
}

TEST(SetupCommand, AFileInAnotherCaseCountsAsPresent) {
  TempDir temp;
  WriteFile(temp.path() / "language.ztg", "mine");
  SetupRun run = RunCommand({temp.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(temp.path() / "language.ztg"), "mine");
  EXPECT_FALSE(fs::exists(temp.path() / "ZTOPTION.DT5"));

  ASSERT_EQ(RunCommand({"--force", temp.path().string()}).status, 0);
  EXPECT_EQ(ReadFile(temp.path() / "language.ztg"), LanguageFileBytes());
  int language_files = 0;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (Upper(entry.path().filename().string()) == "LANGUAGE.ZTG") ++language_files;
  }
  EXPECT_EQ(language_files, 1);
}

TEST(SetupCommand, SetChangesOnlyThatFieldAndKeepsTheSize) {
  TempDir temp;
  ASSERT_EQ(RunCommand({temp.path().string()}).status, 0);
  const fs::path options = temp.path() / "ZTOPTION.DT5";
  const std::string before = ReadFile(options);

  SetupRun run = RunCommand({"--set", "secondDateLabel=Christen.", temp.path().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string after = ReadFile(options);
  ASSERT_EQ(after.size(), kOptionsImageSize);
  const std::size_t at = FieldOffset(OptionView::kMedium, 28);
  EXPECT_EQ(after.substr(at, 11), "Christen.  ");
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  EXPECT_EQ(after.substr(at + 11), before.substr(at + 11));

  ASSERT_EQ(RunCommand({"--set", "DataPathSetting=c:\\zt", temp.path().string()}).status, 0);
  EXPECT_EQ(OptionValue(ReadFile(options), "DataPathSetting"), "c:\\zt");

  SetupRun listed = RunCommand({"--options", temp.path().string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"Christen.\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("HighlightColour"), std::string::npos);
  EXPECT_NE(listed.out.find("PrinterSequence1.7"), std::string::npos);
}

// Each column of --options ends in a blank, also where a value fills it (a data folder's
// whole path), and the columns count characters, not the bytes of their UTF-8.
TEST(SetupCommand, OptionsListKeepsItsColumnsApart) {
  TempDir temp;
  const std::string dir = temp.path().string();
  ASSERT_EQ(RunCommand({dir}).status, 0);
  const std::string path = "C:\\HOME\\ANN\\STAMMBAUM M\xC3\x9CLLER\\DATEN\\1999";
  ASSERT_EQ(RunCommand({"--set", "DataPathSetting=" + path, dir}).status, 0);
  ASSERT_EQ(RunCommand({"--set", "SecondDateLabel=T\xC3\xA4ufling", dir}).status, 0);
  SetupRun listed = RunCommand({"--options", dir});
  ASSERT_EQ(listed.status, 0) << listed.err;

  std::vector<std::string> lines;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto line_of = [&](std::string_view name) {
    for (const std::string& line : lines) {
      if (line.starts_with(std::string(name) + " ")) return line;
    }
    return std::string("<no line for ") + std::string(name) + ">";
  };
  EXPECT_EQ(line_of("DataPathSetting"), "DataPathSetting       long       13  \"" + path +
                                            "\" directory of the database (blank = current)");
  // The meaning starts in the header's column wherever the value fits its own.
  auto characters_before = [](const std::string& line, std::string_view text) {
    const std::size_t at = line.find(text);
    if (at == std::string::npos) return std::string::npos;
    std::size_t n = 0;
    for (std::size_t i = 0; i < at; ++i) n += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return n;
  };
  ASSERT_FALSE(lines.empty());
  const std::size_t meaning = characters_before(lines[0], "meaning");
  EXPECT_EQ(meaning, 51u);
  EXPECT_EQ(characters_before(line_of("SecondDateLabel"), "label before"), meaning);
  EXPECT_EQ(characters_before(line_of("HighlightColour"), "highlight ink"), meaning);
  EXPECT_EQ(characters_before(line_of("ReferenceRightAligned"), "short"), 22u);
}

TEST(SetupCommand, SetRefusesAndLeavesTheFileUntouched) {
  TempDir temp;
  ASSERT_EQ(RunCommand({temp.path().string()}).status, 0);
  const fs::path options = temp.path() / "ZTOPTION.DT5";
  const std::string before = ReadFile(options);
  const std::vector<std::string> refused = {
      "NoSuchOption=1",         "HighlightColour=1000",
      "HighlightColour=bright", "SecondDateLabel=Christened",
      "OutputDestination=X",    "DataPathSetting=" + std::string(43, 'x')};
  for (const std::string& assignment : refused) {
    SetupRun run = RunCommand({"--set", assignment, temp.path().string()});
    EXPECT_EQ(run.status, 1) << assignment;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(options), before) << assignment;
  }
  // A file of the wrong size is not an options file: neither listed nor changed.
  WriteFile(options, before.substr(0, 1979));
  EXPECT_EQ(RunCommand({"--set", "TextColour=7", temp.path().string()}).status, 1);
  EXPECT_EQ(RunCommand({"--options", temp.path().string()}).status, 1);
  EXPECT_EQ(ReadFile(options), before.substr(0, 1979));
  // A missing file is reported, not created.
  fs::remove(options);
  EXPECT_EQ(RunCommand({"--set", "TextColour=7", temp.path().string()}).status, 1);
  EXPECT_FALSE(fs::exists(options));
}

TEST(SetupCommand, Usage) {
  EXPECT_EQ(RunCommand({}).status, 2);
  EXPECT_EQ(RunCommand({"--options", "--set", "A=1"}).status, 2);
  EXPECT_EQ(RunCommand({"--set"}).status, 2);
  EXPECT_EQ(RunCommand({"--set", "HighlightColour"}).status, 2);
  EXPECT_EQ(RunCommand({"--bogus", "x"}).status, 2);
  EXPECT_EQ(RunCommand({"--replace", "dir"}).status, 2);
  EXPECT_EQ(RunCommand({"--quiet", "dir"}).status, 2);
  EXPECT_EQ(RunCommand({"--verbose", "dir"}).status, 2);
  EXPECT_EQ(RunCommand({"--quiet", "--verbose", "dir", "--import", "f.ged"}).status, 2);
  SetupRun help = RunCommand({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--set NAME=VALUE"), std::string::npos);
}

TEST(SetupCommand, ImportMakesTheFolderKeepsItsFilesAndReplacesOnlyWhenAsked) {
  TempDir temp;
  const fs::path ged = temp.path() / "family.ged";
  WriteFile(ged,
            "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Ann /Berg/\r\n"
            "1 BIRT\r\n2 DATE 1900\r\n0 TRLR\r\n");
  const fs::path dir = temp.path() / "work";
  SetupRun first = RunCommand({dir.string(), "--import", ged.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  // The working files in one line, the counts, where the report is, and the way on.
  EXPECT_EQ(first.out,
            "wrote LANGUAGE.ZTG, ZTOPTION.DT5, ZTEVENTS.TXT, ZTEVENTS.ZTP, "
            "SIDEWAYS.DTA into " +
                dir.string() + "\nThe folder is ready: start zt-timeline in " + dir.string() +
                "\n");
  EXPECT_TRUE(first.err.ends_with("0 lines skipped, 0 repaired\nthe full report is in " +
                                  (dir / "ZTIMPORT.TXT").string() + "\n"))
      << first.err;
  EXPECT_NE(ReadFile(dir / "ZTIMPORT.TXT").find("people 1, families 0"), std::string::npos);
  for (const char* name : {"LANGUAGE.ZTG", "ZTOPTION.DT5", "ZTEVENTS.TXT", "ZTPERSON.DT5",
                           "ZTMARR.DT5", "ZTLOCATE.DT5", "ZTSOURCE.DT5", "ZTMAIL.DT5"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  // A second import keeps the folder's own files and refuses to replace the database.
  WriteFile(dir / "LANGUAGE.ZTG", "my own words\r\n");
  const std::string persons = ReadFile(dir / "ZTPERSON.DT5");
  SetupRun again = RunCommand({dir.string(), "--import", ged.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "zt-setup: " + dir.string() +
                           " already holds a database; ask for it to be replaced (--replace "
                           "replaces it)\n");
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadFile(dir / "ZTPERSON.DT5"), persons);
  SetupRun replaced = RunCommand({"--replace", dir.string(), "--import", ged.string()});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadFile(dir / "LANGUAGE.ZTG"), "my own words\r\n");
  // On a terminal the progress line is shown and cleared before the counts; --quiet shows
  // neither the line nor where the report is.
  SetupRun watched = RunCommand({"--replace", dir.string(), "--import", ged.string()}, true);
  EXPECT_EQ(watched.status, 0) << watched.err;
  const std::size_t line = watched.err.find("\rfinishing the database files, 1 person");
  const std::size_t counts = watched.err.find("people 1, families 0");
  EXPECT_NE(line, std::string::npos) << watched.err;
  EXPECT_LT(line, counts);
  EXPECT_EQ(watched.err.substr(counts - 1, 1), "\r");  // the line cleared just before
  SetupRun quiet =
      RunCommand({"--replace", "--quiet", dir.string(), "--import", ged.string()}, true);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
  EXPECT_NE(quiet.err.find("people 1, families 0"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("ZTIMPORT.TXT"), std::string::npos) << quiet.err;
  // A GEDCOM file that is not there: a clear message and nothing changed.
  SetupRun missing = RunCommand({"--replace", dir.string(), "--import", "nowhere.ged"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(fs::exists(dir / "ZTPERSON.DT5"));
}

}  // namespace
}  // namespace zt::setup
