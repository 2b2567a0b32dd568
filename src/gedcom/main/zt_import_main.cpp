// zt-import: builds the five database files of a data folder from a GEDCOM file.
//   zt-import [--replace] [--quiet | --verbose] [--language FILE] FILE.ged [DATADIR]
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fileutil/working_files.h"
#include "gedcom/import.h"
#include "gedcom/name_rule.h"
#include "gedcom/progress.h"
#include "platform/held_interrupts.h"
#include "platform/host_files.h"
#include "platform/version.h"

namespace {

// Turns the command line into one ImportRequest, passes it to ImportGedcom and maps the resulting
// status to an exit code. Options are checked first, then the language file becomes the request's
// name-key rule, then the cancel and progress callbacks are attached, all before the import
// starts. The exit code is 0 for success, help or version, 1 for a general failure, 2 for bad
// usage or an unreadable language file, 3 for an existing database and 130 for a cancelled import.
constexpr const char* kUsage =
    "usage: zt-import [--replace] [--quiet | --verbose] [--language FILE]\n"
    "                 FILE.ged [DATADIR]\n"
    "  Reads a GEDCOM 5.5.1 (or 7.0) file and writes the database files into DATADIR\n"
    "  (default: the current folder). An existing database is replaced only with --replace.\n"
    "  Names are keyed with the particles and suffixes of the language file: FILE, else\n"
    "  LANGUAGE.ZTG of the current folder when there is one, else the built-in words.\n"
    "  The report (every line skipped, repaired or shortened, then the counts) is written\n"
    "  whole to DATADIR/ZTIMPORT.TXT; standard error shows the counts and where it is.\n"
    "  --replace        replace a database already in DATADIR\n"
    "  --quiet          no progress line, and only the counts\n"
    "  --verbose        every line of the report on standard error too\n"
    "  --language FILE  the language file whose particles and suffixes key the names\n"
    "  --help, -h       show this text\n"
    "  --version        show the version\n";

}  // namespace

int main(int argc, char** argv) {
  zt::gedcom::ImportRequest request;
  std::string language;
  zt::gedcom::ReportShown shown = zt::gedcom::ReportShown::kSummary;
  bool quiet = false, verbose = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--replace") {
      request.replace = true;
    } else if (a == "--quiet") {
      quiet = true;
      shown = zt::gedcom::ReportShown::kCounts;
    } else if (a == "--verbose") {
      verbose = true;
      shown = zt::gedcom::ReportShown::kEveryLine;
    } else if (a == "--language") {
      // Without this check a trailing --language would build a string from the null pointer that
      // ends argv. The next argument is taken whatever it looks like: "--language --quiet" names a
      // file called "--quiet".
      if (i + 1 >= argc) {
        std::cerr << "zt-import: --language needs a value\n" << kUsage;
        return 2;
      }
      language = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << zt::platform::VersionLine("zt-import") << "\n";
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone "-" and an empty argument do not come here; they count as paths.
      std::cerr << "zt-import: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      paths.push_back(a);
    }
  }
  // Tested after the loop, so the order of the two options does not matter; a --help or --version
  // among the arguments has already returned.
  if (quiet && verbose) {
    std::cerr << "zt-import: choose one of --quiet and --verbose\n" << kUsage;
    return 2;
  }
  if (paths.empty() || paths.size() > 2) {
    std::cerr << kUsage;
    return 2;
  }
  request.gedcom_path = paths[0];
  request.data_dir = paths.size() > 1 ? paths[1] : ".";
  request.write_report_file = true;
  request.report_cap = zt::gedcom::kProgramReportCap;
  // An explicit --language wins. The default file is looked for in the current folder, not in
  // DATADIR, and its absence is no error: request.rule then stays as constructed.
  if (language.empty() && std::filesystem::exists(zt::kLanguageFile)) language = zt::kLanguageFile;
  if (!language.empty()) {
    // Binary mode keeps the bytes as they are; NameKeyRuleFromLanguage strips the CR of each line
    // itself.
    std::ifstream in(language, std::ios::binary);
    if (!in) {
      std::cerr << "zt-import: cannot read the language file " << language << "\n";
      return 2;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    request.rule = zt::gedcom::NameKeyRuleFromLanguage(bytes.str());
  }

  const zt::platform::HeldInterrupts held;
  request.cancelled = zt::platform::HeldInterrupts::Arrived;

  // The progress line only where someone watches it.
  zt::gedcom::ProgressLine progress(std::cerr);
  if (!quiet && zt::platform::StderrIsTerminal()) {
    // Captured by reference, which holds because progress lives until main returns, past the
    // import that calls this.
    request.progress = [&progress](const zt::gedcom::ImportProgress& p) { progress.Show(p); };
  }
  // A big file is told how much memory the import means to take, and that it goes no further.
  constexpr std::uintmax_t kBigFile = 64 << 20;
  std::error_code size_error;
  // The error_code overload does not throw for a missing file; a failure here only drops the
  // notice below.
  const std::uintmax_t size = std::filesystem::file_size(request.gedcom_path, size_error);
  if (!quiet && !size_error && size >= kBigFile) {
    std::cerr << "zt-import: memory budget " << (zt::gedcom::DefaultMemoryBudget() >> 20)
              << " MiB (a quarter each for the links between the passes and the page caches of "
                 "the three largest files); what goes beyond it goes to the disk\n";
  }
  zt::gedcom::ImportResult result = zt::gedcom::ImportGedcom(request);
  // The summary goes to the same stream, so the progress line is cleared before it.
  progress.Clear();
  zt::gedcom::PrintImportSummary(result, std::cerr, shown);
  switch (result.status) {
    case zt::gedcom::ImportStatus::kOk:
      std::cerr << "database written to " << request.data_dir << "\n";
      return 0;
    case zt::gedcom::ImportStatus::kCancelled:
      std::cerr << "zt-import: " << result.message << "\n";
      // 130 is the shell convention for a program ended by an interrupt: 128 plus signal 2.
      return 130;
    case zt::gedcom::ImportStatus::kDatabaseExists:
      std::cerr << "zt-import: " << result.message << " (--replace)\n";
      return 3;
    default:
      std::cerr << "zt-import: " << result.message << "\n";
      return 1;
  }
}
