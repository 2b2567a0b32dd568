// The GEDCOM import: one call that reads a GEDCOM file and writes the five database files of a
// data folder, with the store of original spellings beside them, built in a temporary folder
// beside them and moved into place only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "database/name_key.h"
#include "gedcom/report.h"

namespace zt::gedcom {

// How far a running import is, for a progress line.
struct ImportProgress {
  enum Stage { kIndexing, kWriting, kFinishing } stage = kIndexing;
  std::uint64_t bytes = 0;   // of the file read in this stage
  std::uint64_t size = 0;    // of the file; 0 when it is not known (a pipe)
  std::int64_t people = 0;   // found (indexing) or written (writing) so far
  double stage_seconds = 0;  // since this stage began
  double seconds = 0;        // since the import began
};

struct ImportRequest {
  std::string gedcom_path;  // host path of the GEDCOM file
  std::string data_dir;     // host folder of the database; created when missing
  bool replace = false;     // an existing database is replaced only when this is set
  // The name-key rule (particles, suffixes, surname marks); empty: the shipped language file's.
  std::optional<database::NameKeyRule> rule;
  // Polled while the file is read; true stops the import and leaves the folder as it was.
  std::function<bool()> cancelled;
  std::size_t report_cap = 200;  // report lines kept of each kind; the rest are counted
  // Once the database is in place, the whole report (every line kept, then the counts) is
  // written into the data folder as kReportFile (report_file.h), replacing an earlier one. A
  // failed or refused import leaves the earlier report, which still tells of the database there.
  bool write_report_file = false;
  // Told a few times a second how far the import is; empty: nothing is told.
  std::function<void(const ImportProgress&)> progress;
  // Threads of the second pass: 1 converts and writes each record in turn; 0: as the machine's
  // cores allow. The files written are the same either way.
  std::size_t convert_threads = 0;
  // Bytes the import may hold in memory beside its records in flight: a quarter for what the
  // second pass takes of the first (beyond it, a file of the work folder read back in order),
  // a quarter for the page cache of each of the three files that grow at once (and half as much
  // again for the map of each, engine.h). 0:
  // DefaultMemoryBudget(). The files written are the same whatever the budget.
  std::size_t memory_budget = 0;
};

// The budget of an import that names none: that of the bulk load's page cache, a quarter of the
// machine's memory and 2 GiB at most.
std::size_t DefaultMemoryBudget();

enum class ImportStatus {
  kOk,
  kDatabaseExists,  // the folder holds a database and replace was not asked for
  kCannotRead,      // the GEDCOM file cannot be opened or read
  kNotGedcom,       // no GEDCOM record in the file
  kWriteFailed,     // the folder or a database file could not be written
  kCancelled,
};

// Texts written in Latin letters: transliterated (by the script transliterated), or taken
// from a romanised form the file gave (by its tag: ROMN, TRAN, FONE).
struct TextCounts {
  std::int64_t transliterated = 0;
  std::map<std::string, std::int64_t> scripts;
  std::map<std::string, std::int64_t> forms;
};

struct ImportCounts {
  std::int64_t people = 0;
  std::int64_t families = 0;
  std::int64_t places = 0;
  std::int64_t sources = 0;
  std::int64_t addresses = 0;
  std::int64_t characters_replaced = 0;  // characters CP437 lacks, given their closest letter
  std::int64_t invalid_bytes = 0;        // bytes not valid in the file's character set
  std::int64_t unknown_signs = 0;        // signs with no letter at all, written "?"
  TextCounts names;                      // person names
  TextCounts place_texts;                // locations
  TextCounts others;                     // sources, addresses and the rest
  // Names and places kept as the file wrote them beside the records (original_spelling.h),
  // their stored text being another: transliterated, closest letters, shortened or marked.
  std::int64_t names_kept = 0;
  std::int64_t places_kept = 0;
  std::int64_t places_shortened = 0;  // locations whose text was longer than a name holds
  std::int64_t lines = 0;
};

struct ImportResult {
  ImportStatus status = ImportStatus::kOk;
  std::string message;  // why it failed; empty on success
  std::string charset;  // the character set the file was read in
  ImportCounts counts;
  Report report;
  // Bytes of what the second pass takes of the first that went beyond the memory budget into
  // the work folder.
  std::uint64_t spilled_bytes = 0;
  std::string report_path;   // the report file written; empty when none was
  std::string report_error;  // why it could not be written (the database is in place all the same)
};

// The report lines the programs keep for the report file: every line of any file worth
// importing, while a file of nothing but damage still cannot fill the memory.
inline constexpr std::size_t kProgramReportCap = 100000;

ImportResult ImportGedcom(const ImportRequest& request);

// The report in UTF-8: its lines (unless `with_lines` is false), then the counts. What the
// report file holds after a line naming the file and the folder.
void PrintImportReport(const ImportResult& result, std::ostream& out, bool with_lines = true);

// How much of the report a program shows once the import is over.
enum class ReportShown {
  kCounts,     // --quiet: the counts only
  kSummary,    // the counts, and where the report file is
  kEveryLine,  // --verbose: every line kept, the counts, and where the report file is
};

// What a program prints on standard error at the end, in UTF-8, before its own message:
// nothing for a refused import or one that failed before it read a line (the message says
// all); else the report as much as `shown` asks, with every line when the report file could
// not be written (and the reason).
void PrintImportSummary(const ImportResult& result, std::ostream& out, ReportShown shown);

}  // namespace zt::gedcom
