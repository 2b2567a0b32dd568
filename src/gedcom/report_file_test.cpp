// The report file: the whole report beside the database it tells of, the name itself replaced
// whatever stands there (never written through a link, a pipe or a device), left as it was by
// a refused or failed import; and what the programs print of it.
#include "gedcom/report_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "gedcom/import.h"
#include "platform/host_files.h"
#include "platform/testing/test_platform.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;

// The bytes of a plain file; never opens a pipe, which would wait for a writer.
std::string Bytes(const fs::path& p) {
  if (!fs::is_regular_file(p)) return "(not a plain file)";
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whatever stands at the report's name, the report replaces the entry itself: what a link
// points to (a database file, a file elsewhere, a device) and a pipe's reader get nothing.
TEST(ReportFile, ReplacesTheEntryAtItsNameAndNeverWritesThroughIt) {
  struct Case {
    const char* what;
    const char* name;  // at which the entry stands
    std::function<void(const fs::path& dir, const fs::path& elsewhere)> plant;
  } cases[] = {
      {"a link to a database file", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         fs::create_symlink("ZTPERSON.DT5", dir / "ZTIMPORT.TXT");
       }},
      {"a link to a file outside", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere, dir / "ZTIMPORT.TXT");
       }},
      {"a link in another case", "ztimport.txt",
       [](const fs::path& dir, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere, dir / "ztimport.txt");
       }},
      {"a link to a device", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         fs::create_symlink("/dev/null", dir / "ZTIMPORT.TXT");
       }},
      {"a link that ends nowhere", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         fs::create_symlink("gone/none", dir / "ZTIMPORT.TXT");
       }},
      {"a named pipe", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         ASSERT_EQ(::mkfifo((dir / "ZTIMPORT.TXT").c_str(), 0600), 0);
       }},
      {"a hard link to a database file", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         fs::create_hard_link(dir / "ZTPERSON.DT5", dir / "ZTIMPORT.TXT");
       }},
      {"an earlier report", "ZTIMPORT.TXT",
       [](const fs::path& dir, const fs::path&) {
         std::ofstream(dir / "ZTIMPORT.TXT") << "the report of an earlier import\n";
       }},
  };
  for (const Case& c : cases) {
    platform::TestPlatform tp;
    const fs::path dir = tp.dir() / "DB";
    const fs::path elsewhere = tp.dir() / "mine.txt";
    fs::create_directory(dir);
    std::ofstream(dir / "ZTPERSON.DT5") << "database";
    std::ofstream(elsewhere) << "my own file";
    c.plant(dir, elsewhere);
    // A reader on the pipe, so that a write through it would be seen rather than wait forever.
    platform::UniqueFd pipe_reader;
    if (fs::is_fifo(fs::symlink_status(dir / c.name))) {
      pipe_reader = platform::UniqueFd(::open((dir / c.name).c_str(), O_RDONLY | O_NONBLOCK));
      ASSERT_TRUE(pipe_reader.valid());
    }

    std::string error;
    const std::string path = WriteReportFile(dir.string(), "the report\n", error);
    EXPECT_EQ(path, (dir / c.name).string()) << c.what << ": " << error;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.name))) << c.what;
    EXPECT_EQ(Bytes(dir / c.name), "the report\n") << c.what;
    EXPECT_EQ(Bytes(dir / "ZTPERSON.DT5"), "database") << c.what;
    EXPECT_EQ(Bytes(elsewhere), "my own file") << c.what;
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << c.what;
    if (pipe_reader.valid()) {
      char byte = 0;
      EXPECT_LE(::read(pipe_reader.get(), &byte, 1), 0) << c.what << ": the pipe was written";
    }
    // One entry of that name, and nothing left beside it.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      entries += 1;
      EXPECT_TRUE(platform::SameNameBlind(e.path().filename().string(), kReportFile) ||
                  e.path().filename() == "ZTPERSON.DT5")
          << c.what << ": " << e.path();
    }
    EXPECT_EQ(entries, 2u) << c.what;
  }
}

TEST(ReportFile, AFolderAtItsNameIsRefusedAndKept) {
  platform::TestPlatform tp;
  const fs::path dir = tp.dir() / "DB";
  fs::create_directories(dir / "ZTIMPORT.TXT");
  std::ofstream(dir / "ZTIMPORT.TXT" / "inside") << "kept";
  std::string error;
  EXPECT_EQ(WriteReportFile(dir.string(), "the report\n", error), "");
  EXPECT_NE(error.find("ZTIMPORT.TXT is a folder"), std::string::npos) << error;
  EXPECT_EQ(Bytes(dir / "ZTIMPORT.TXT" / "inside"), "kept");
}

class ImportReport : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  fs::path Dir() const { return tp_.dir() / "DB"; }

  ImportResult Run(std::string_view ged, bool replace = false) {
    tp_.WriteFile("in.ged", ged);
    ImportRequest r;
    r.gedcom_path = (tp_.dir() / "in.ged").string();
    r.data_dir = Dir().string();
    r.replace = replace;
    r.write_report_file = true;
    r.report_cap = kProgramReportCap;
    return ImportGedcom(r);
  }

  static std::string Summary(const ImportResult& r, ReportShown shown) {
    std::ostringstream out;
    PrintImportSummary(r, out, shown);
    return out.str();
  }
};

// 250 people, each with a date the import repairs: more lines than a screen's report ever kept.
std::string ManyRepairs() {
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= 250; ++i) {
    ged +=
        "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /Berg/\n1 BIRT\n2 DATE 18 FEB 1746/47\n";
  }
  return ged + "0 TRLR\n";
}

// The file holds every line and the counts; the programs' default shows the counts and where
// the file is, --verbose every line as well, --quiet the counts alone.
TEST_F(ImportReport, TheFileHoldsEveryLineAndTheSummaryPointsToIt) {
  const ImportResult r = Run(ManyRepairs());
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.report_error, "");
  ASSERT_EQ(r.report_path, (Dir() / "ZTIMPORT.TXT").string());
  const std::string file = Bytes(r.report_path);
  EXPECT_EQ(
      file.rfind("import of " + (tp_.dir() / "in.ged").string() + " into " + Dir().string() + "\n",
                 0),
      0u)
      << file.substr(0, 200);
  EXPECT_EQ(Count(file, "shortened: date \"18 FEB 1746/47\" to \"18 FEB 1747\"\n"), 250u);
  EXPECT_NE(file.find("line 1002: shortened"), std::string::npos);
  EXPECT_NE(file.find("people 250, families 0"), std::string::npos);
  EXPECT_TRUE(file.ends_with("0 lines skipped, 0 repaired, 250 shortened\n")) << file;

  const std::string summary = Summary(r, ReportShown::kSummary);
  EXPECT_EQ(summary,
            "people 250, families 0, places 0, sources 0, addresses 0\n"
            "character set UTF-8\n"
            "0 lines skipped, 0 repaired, 250 shortened\n"
            "the full report is in " +
                r.report_path + "\n");
  const std::string verbose = Summary(r, ReportShown::kEveryLine);
  EXPECT_EQ(verbose,
            file.substr(file.find('\n') + 1) + "the full report is in " + r.report_path + "\n");
  EXPECT_EQ(Summary(r, ReportShown::kCounts),
            "people 250, families 0, places 0, sources 0, addresses 0\n"
            "character set UTF-8\n"
            "0 lines skipped, 0 repaired, 250 shortened\n");
}

// A refused import prints nothing of a report, and neither it nor a failed one touches the
// report of the database in place.
TEST_F(ImportReport, ARefusedOrFailedImportPrintsNoReportAndLeavesTheFile) {
  ASSERT_EQ(Run(ManyRepairs()).status, ImportStatus::kOk);
  const std::string report = Bytes(Dir() / "ZTIMPORT.TXT");

  const ImportResult refused = Run("0 HEAD\n0 @I1@ INDI\n1 NAME Bo /Lund/\n0 TRLR\n");
  EXPECT_EQ(refused.status, ImportStatus::kDatabaseExists);
  EXPECT_EQ(refused.report_path, "");
  for (ReportShown shown : {ReportShown::kCounts, ReportShown::kSummary, ReportShown::kEveryLine}) {
    EXPECT_EQ(Summary(refused, shown), "");
  }
  EXPECT_EQ(Bytes(Dir() / "ZTIMPORT.TXT"), report);

  // Nothing that is GEDCOM: the counts of what was read, no pointer to a file not written.
  const ImportResult failed = Run(std::string(300, '\x01'), true);
  EXPECT_EQ(failed.status, ImportStatus::kNotGedcom);
  EXPECT_EQ(failed.report_path, "");
  const std::string told = Summary(failed, ReportShown::kSummary);
  EXPECT_NE(told.find("lines skipped"), std::string::npos) << told;
  EXPECT_EQ(told.find("report is in"), std::string::npos) << told;
  EXPECT_EQ(Bytes(Dir() / "ZTIMPORT.TXT"), report);

  // A file that cannot be opened: nothing was read, so only the message will speak.
  ImportRequest missing;
  missing.gedcom_path = (tp_.dir() / "nowhere.ged").string();
  missing.data_dir = Dir().string();
  missing.replace = true;
  missing.write_report_file = true;
  const ImportResult unread = ImportGedcom(missing);
  EXPECT_EQ(unread.status, ImportStatus::kCannotRead);
  EXPECT_EQ(Summary(unread, ReportShown::kSummary), "");
  EXPECT_EQ(Bytes(Dir() / "ZTIMPORT.TXT"), report);
}

// When the file cannot be written the database is in place all the same, and the lines the
// file would have held are printed, with the reason.
TEST_F(ImportReport, AReportThatCannotBeWrittenIsPrintedWhole) {
  fs::create_directories(Dir() / "ZTIMPORT.TXT");
  const ImportResult r = Run(ManyRepairs());
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.report_path, "");
  EXPECT_TRUE(fs::exists(Dir() / "ZTPERSON.DT5"));
  const std::string summary = Summary(r, ReportShown::kSummary);
  EXPECT_EQ(Count(summary, "to \"18 FEB 1747\"\n"), 250u);
  EXPECT_TRUE(summary.ends_with(
      "0 lines skipped, 0 repaired, 250 shortened\nthe report file was not written: " +
      (Dir() / "ZTIMPORT.TXT").string() + " is a folder\n"))
      << summary.substr(summary.size() - 300);
  // --quiet keeps to the counts, but the reason is still told.
  const std::string quiet = Summary(r, ReportShown::kCounts);
  EXPECT_EQ(Count(quiet, "18 FEB 1747"), 0u);
  EXPECT_NE(quiet.find("the report file was not written"), std::string::npos);
}

}  // namespace
}  // namespace zt::gedcom
