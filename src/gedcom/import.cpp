// The import driver. Two passes over the file: the first numbers the records and keeps only
// a compact index of cross-references and family links; the second converts each record and
// writes it. The five files are built in a temporary folder inside the data folder and moved
// into place only when complete.
#include "gedcom/import.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/file_switch.h"
#include "database/record_writer.h"
#include "gedcom/charset.h"
#include "gedcom/folder_swap.h"
#include "gedcom/input_file.h"
#include "gedcom/line_reader.h"
#include "gedcom/link_index.h"
#include "gedcom/name_rule.h"
#include "gedcom/places.h"
#include "gedcom/progress.h"
#include "gedcom/record_converter.h"
#include "gedcom/report_file.h"
#include "gedcom/transliterate.h"
#include "platform/folder_dos.h"
#include "platform/record_manager/engine.h"
#include "platform/record_manager/status.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;

std::size_t BudgetOf(const ImportRequest& request) {
  return request.memory_budget != 0 ? request.memory_budget : DefaultMemoryBudget();
}

// The character set of the second pass, from the first bytes, the header and the bytes seen.
Charset ChooseCharset(const LineReader& lines, const HeadInfo& head, Report& report) {
  const Sniffed& s = lines.sniffed();
  if (s.known) return s.charset;
  bool seven = !head.version.empty() && head.version[0] == '7';
  if (seven) return Charset::kUtf8;
  std::string declared = Trim(head.char_value);
  if (declared.empty()) {
    if (lines.LooksUtf8()) {
      report.Repaired(0, "no CHAR line, and the text is UTF-8: read as UTF-8");
      return Charset::kUtf8;
    }
    return Charset::kAnsel;
  }
  NamedCharset named = CharsetFromName(declared);
  if (!named.known) {
    Charset cs = lines.LooksUtf8() ? Charset::kUtf8 : Charset::kAnsi;
    report.Repaired(head.char_line, "character set \"" + Quote(declared) + "\" unknown: read as " +
                                        CharsetName(cs));
    return cs;
  }
  if (named.charset != Charset::kUtf8 && named.charset != Charset::kUtf16Le && lines.LooksUtf8()) {
    report.Repaired(head.char_line, std::string("CHAR says ") + CharsetName(named.charset) +
                                        " but the text is UTF-8: read as UTF-8");
    return Charset::kUtf8;
  }
  if (named.charset == Charset::kUtf16Le) return Charset::kUtf8;  // no zero bytes: not UTF-16
  return named.charset;
}

// Why an import step failed.
struct Failure {
  ImportStatus status;
  std::string message;
};
using Outcome = std::optional<Failure>;

// The data folder made when missing; `made` tells whether this import made it.
Outcome PrepareFolder(const fs::path& dir, bool& made) {
  std::error_code ec;
  made = false;
  if (!fs::exists(dir, ec)) {
    if (!fs::create_directories(dir, ec)) {
      return Failure{ImportStatus::kWriteFailed,
                     "cannot make the folder " + dir.string() + ": " + ec.message()};
    }
    made = true;
  } else if (!fs::is_directory(dir, ec)) {
    return Failure{ImportStatus::kWriteFailed, dir.string() + " is not a folder"};
  }
  return std::nullopt;
}

// A folder made for this import goes again when the import fails.
struct MadeFolder {
  explicit MadeFolder(fs::path p) : path(std::move(p)) {}
  fs::path path;
  bool keep = false;
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;
  ~MadeFolder() {
    std::error_code e;
    if (!path.empty() && !keep) fs::remove(path, e);  // only when empty
  }
};

// A record-manager failure while the new files are built, told in words: a full disk says so
// and where; either way the database in the folder is as it was.
Failure WriteFailed(const std::string& what, int status, const fs::path& dir) {
  if (status == platform::record_status::kDiskFull) {
    return Failure{ImportStatus::kWriteFailed, "the disk holding " + dir.string() + " is full: " +
                                                   what + "; the database there is untouched"};
  }
  return Failure{ImportStatus::kWriteFailed,
                 what + " (status " + std::to_string(status) + ": " +
                     std::string(platform::record_status::Meaning(status)) + "); the database in " +
                     dir.string() + " is untouched"};
}

// The first pass over `input`, and the character set the second pass reads in.
Outcome IndexFile(const ImportRequest& request, const std::string& input,
                  ProgressTicker::Clock::time_point start, LinkIndex& ix, Charset& charset,
                  InputIdentity& identity, SharedTransliteration& latin, ImportResult& result) {
  InputSource file(input, request.cancelled);
  if (!file.ok()) {
    return Failure{ImportStatus::kCannotRead,
                   "cannot open " + request.gedcom_path + ": " + std::strerror(file.open_errno())};
  }
  Report read(request.report_cap);
  LineReader lines(file, read);
  ProgressTicker ticker(request, ImportProgress::kIndexing, &file, start);
  FirstPass(request, ix, lines, read, result.report, ticker, file.size(), &latin);
  file.Drain();
  if (lines.read_error())
    return Failure{ImportStatus::kCannotRead, "cannot read " + request.gedcom_path};
  identity = file.Identity();
  result.counts.lines = lines.line_number();
  if (!ix.head.seen && ix.famc.empty() && ix.husb.empty()) {
    return Failure{ImportStatus::kNotGedcom, request.gedcom_path + " holds no GEDCOM records"};
  }
  if (!ix.head.seen) result.report.Repaired(1, "the file does not start with a HEAD record");
  charset = ChooseCharset(lines, ix.head, result.report);
  return std::nullopt;
}

// The second pass: the five files written into the folder `built`, from the same bytes the
// first pass indexed (a file changed between the passes fails before anything is moved).
Outcome BuildFiles(const ImportRequest& request, const std::string& input,
                   ProgressTicker::Clock::time_point start, const InputIdentity& indexed,
                   LinkIndex& ix, Charset charset, const database::NameKeyRule& rule,
                   const fs::path& built, SharedTransliteration& latin, ImportResult& result) {
  platform::FolderDos dos(built);
  platform::RecordEngine engine(dos);
  // The store of original spellings has an engine of its own, so that its records go in on a
  // thread of their own while the writing of the five files goes on.
  platform::RecordEngine spelling_engine(dos);
  // The budget in quarters: the links between the passes, and the caches of the three files
  // that grow at once (the person file finishing aside, the marriages being written beside it,
  // the store of original spellings).
  // A budget too small for a useful cache still gets one of a few pages.
  constexpr std::int64_t kLeastCacheKib = 2048;
  const std::int64_t cache_kib =
      std::max(kLeastCacheKib, static_cast<std::int64_t>(BudgetOf(request) / 4 / 1024));
  engine.SetBulkLoadCacheKib(cache_kib);
  spelling_engine.SetBulkLoadCacheKib(cache_kib);
  // Each file's finish syncs it whole, and the switch syncs the folders.
  engine.SetCreatesUnsynced(true);
  spelling_engine.SetCreatesUnsynced(true);
  database::RecordWriter out(engine, "", rule);
  out.SetBulkLoad(true);  // the files are built aside and moved into place only when whole
  out.SetSpellings(true, &spelling_engine);
  if (int s = out.Open(); s != 0) {
    return WriteFailed("the new database files could not be made", s, built.parent_path());
  }
  InputSource file(input, request.cancelled);
  if (!file.ok()) return Failure{ImportStatus::kCannotRead, "cannot open " + request.gedcom_path};
  Report second_pass_lines(0);  // the first pass has reported the lines themselves
  LineReader lines(file, second_pass_lines);
  ProgressTicker ticker(request, ImportProgress::kWriting, &file, start);
  bool more_people = false;
  try {
    ConvertRecords(request, ix, charset, rule, out, lines, second_pass_lines, ticker, latin,
                   result);
  } catch (const InputChanged&) {
    more_people = true;
  }
  // Read to their end: their files leave the work folder before anything is moved.
  ix.person_links = LinkTape();
  ix.family_links = LinkTape();
  file.Drain();
  if (lines.read_error())
    return Failure{ImportStatus::kCannotRead, "cannot read " + request.gedcom_path};
  if (more_people || file.Identity() != indexed) {
    return Failure{ImportStatus::kCannotRead,
                   request.gedcom_path +
                       " changed while it was read (its size, time or bytes differ between the "
                       "two readings); the database is untouched"};
  }
  // Closing builds the indexes: seconds for a large file, so the line says so.
  ProgressTicker(request, ImportProgress::kFinishing, nullptr, start).Tell(result.counts.people);
  if (int s = out.Close(); s != 0) {
    return WriteFailed("the new database files could not be finished", s, built.parent_path());
  }
  return std::nullopt;
}

// How long an import waits for another program's hold on the data folder (a sweep or a switch
// takes moments).
constexpr int kFolderLockWaitMs = 10000;

Failure FolderBusy(const fs::path& dir) {
  return Failure{ImportStatus::kWriteFailed,
                 "another program holds the folder " + dir.string() + "; try again"};
}

// The data folder put in order under its lock: a switch left by a killed import finished, the
// work folders of killed imports removed, the old database found, and this import's own work
// folder made and locked.
Outcome SetUpFolder(const ImportRequest& request, const fs::path& dir, std::vector<fs::path>& old,
                    std::unique_ptr<TempFolder>& built) {
  const database::DataFolderLock lock(dir.string(), kFolderLockWaitMs,
                                      database::LockMode::kExclusive);
  if (!lock.held()) return FolderBusy(dir);
  std::string error;
  switch (database::RecoverLeftSwitch(dir.string(), error)) {
    case database::SwitchCheck::kNone:
    case database::SwitchCheck::kFinished:
    case database::SwitchCheck::kUndone:
      break;
    default:
      return Failure{ImportStatus::kWriteFailed, error + "; no database was written"};
  }
  (void)database::RemoveLeftImportFolders(dir.string());
  old = ExistingDatabase(dir);
  if (HoldsDatabase(old) && !request.replace) {
    return Failure{ImportStatus::kDatabaseExists,
                   dir.string() + " already holds a database; ask for it to be replaced"};
  }
  fs::path built_path = MakeTempFolder(dir, ".zt-import-");
  if (built_path.empty()) {
    return Failure{ImportStatus::kWriteFailed,
                   "cannot make a folder in " + dir.string() + ": " + std::strerror(errno)};
  }
  built = std::make_unique<TempFolder>(built_path);
  return std::nullopt;
}

// The whole report into the data folder; a failure is told in the result, and the database
// stays in place all the same.
void WriteReport(const ImportRequest& request, const fs::path& dir, ImportResult& result) {
  std::error_code ec;
  const fs::path from = fs::absolute(request.gedcom_path, ec);
  std::ostringstream text;
  text << "import of " << (ec ? request.gedcom_path : from.string()) << " into " << dir.string()
       << "\n";
  PrintImportReport(result, text, true);
  result.report_path = WriteReportFile(dir.string(), text.str(), result.report_error);
}

// Both passes and the switch; throws Cancelled, WriteFailure and bad_alloc.
Outcome Import(const ImportRequest& request, const fs::path& dir, TempFolder& built,
               MadeFolder& made, ImportResult& result) {
  const database::NameKeyRule rule = request.rule ? *request.rule : DefaultNameKeyRule();
  const auto start = ProgressTicker::Clock::now();
  const SpooledInput input =
      SpoolIfNeeded(request.gedcom_path, built.path().string(), request.cancelled);
  if (input.path.empty()) {
    return Failure{input.disk_full ? ImportStatus::kWriteFailed : ImportStatus::kCannotRead,
                   input.error};
  }

  // Made before the first pass, which starts its set-up as soon as the file shows a script
  // that may need it.
  SharedTransliteration latin;
  LinkIndex ix;
  Charset charset = Charset::kAnsel;
  InputIdentity indexed;
  if (Outcome o = IndexFile(request, input.path, start, ix, charset, indexed, latin, result))
    return o;
  result.charset = CharsetName(charset);
  ResolveLinks(ix, BudgetOf(request) / 4, built.path());
  result.spilled_bytes = ix.person_links.spilled_bytes() + ix.family_links.spilled_bytes();

  if (Outcome o = BuildFiles(request, input.path, start, indexed, ix, charset, rule, built.path(),
                             latin, result))
    return o;
  if (request.cancelled && request.cancelled()) throw Cancelled{};
  // The old set is looked for again under the lock: another import may have switched since.
  const database::DataFolderLock lock(dir.string(), kFolderLockWaitMs,
                                      database::LockMode::kExclusive);
  if (!lock.held()) return FolderBusy(dir);
  const std::vector<fs::path> old = ExistingDatabase(dir);
  if (HoldsDatabase(old) && !request.replace) {
    return Failure{ImportStatus::kDatabaseExists,
                   dir.string() + " already holds a database; ask for it to be replaced"};
  }
  std::string error;
  switch (MoveIntoPlace(built.path(), dir, old, error)) {
    case database::SwitchResult::kDone:
      break;
    case database::SwitchResult::kLeft:
      built.Keep();  // the journal names it: the next recovery needs what it holds
      return Failure{ImportStatus::kWriteFailed, error};
    case database::SwitchResult::kUndone:
      return Failure{ImportStatus::kWriteFailed, error};
  }
  made.keep = true;
  // Still under the lock, so that the report beside the database is always that database's.
  if (request.write_report_file) WriteReport(request, dir, result);
  return std::nullopt;
}

}  // namespace

std::size_t DefaultMemoryBudget() {
  return static_cast<std::size_t>(platform::BulkLoadCacheKib()) * 1024;
}

ImportResult ImportGedcom(const ImportRequest& request) {
  ImportResult result;
  result.report = Report(request.report_cap);
  auto fail = [&](ImportStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
  };

  std::error_code ec;
  fs::path dir =
      fs::absolute(request.data_dir.empty() ? fs::path(".") : fs::path(request.data_dir), ec);
  bool made_dir = false;
  if (Outcome o = PrepareFolder(dir, made_dir)) return fail(o->status, o->message);
  MadeFolder made(made_dir ? dir : fs::path());

  std::vector<fs::path> old;
  std::unique_ptr<TempFolder> built;
  if (Outcome o = SetUpFolder(request, dir, old, built)) {
    made.keep = HoldsDatabase(old);
    return fail(o->status, o->message);
  }
  try {
    if (Outcome o = Import(request, dir, *built, made, result)) return fail(o->status, o->message);
  } catch (const Cancelled&) {
    return fail(ImportStatus::kCancelled, "import interrupted; the folder is as it was");
  } catch (const WriteFailure& w) {
    const Failure f =
        WriteFailed("a new " + w.what + " record could not be written", w.status, dir);
    return fail(f.status, f.message);
  } catch (const SpillFailure&) {
    return fail(ImportStatus::kWriteFailed,
                "the work folder in " + dir.string() +
                    " could not take the links beyond the memory budget; the database there is "
                    "untouched");
  } catch (const std::bad_alloc&) {
    return fail(ImportStatus::kWriteFailed, "out of memory");
  }
  return result;
}

namespace {

// "names: 227 transliterated (Cyrillic 120, Greek 44), 3 from ROMN"; nothing when none was.
void PrintTextCounts(const char* what, const TextCounts& c, std::ostream& out) {
  std::int64_t from_forms = 0;
  for (const auto& [tag, n] : c.forms) from_forms += n;
  if (c.transliterated == 0 && from_forms == 0) return;
  out << what << ":";
  if (c.transliterated > 0) {
    std::vector<std::pair<std::string, std::int64_t>> scripts(c.scripts.begin(), c.scripts.end());
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    out << " " << c.transliterated << " transliterated (";
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      out << (i ? ", " : "") << scripts[i].first << " " << scripts[i].second;
    }
    out << ")";
  }
  const char* sep = c.transliterated > 0 ? "," : "";
  for (const auto& [tag, n] : c.forms) {
    out << sep << " " << n << " from " << tag;
    sep = ",";
  }
  out << "\n";
}

}  // namespace

void PrintImportReport(const ImportResult& result, std::ostream& out, bool with_lines) {
  if (with_lines) result.report.Print(out);
  const ImportCounts& c = result.counts;
  out << "people " << c.people << ", families " << c.families << ", places " << c.places
      << ", sources " << c.sources << ", addresses " << c.addresses << "\n";
  if (!result.charset.empty()) out << "character set " << result.charset << "\n";
  PrintTextCounts("names", c.names, out);
  PrintTextCounts("places", c.place_texts, out);
  PrintTextCounts("other texts", c.others, out);
  if (c.characters_replaced > 0) {
    out << c.characters_replaced << " characters CP437 lacks replaced by their closest letters\n";
  }
  if (c.names_kept > 0 || c.places_kept > 0) {
    out << "kept as the file writes them: " << c.names_kept << " names, " << c.places_kept
        << " places\n";
  }
  if (c.places_shortened > 0) {
    out << "places shortened to " << kPlaceWidth << " characters: " << c.places_shortened << "\n";
  }
  if (c.unknown_signs > 0) out << c.unknown_signs << " signs with no letter written as ?\n";
  if (c.invalid_bytes > 0) out << c.invalid_bytes << " bytes not valid in the character set\n";
  out << result.report.skipped() << " lines skipped, " << result.report.repaired() << " repaired";
  if (result.report.shortened() > 0) out << ", " << result.report.shortened() << " shortened";
  out << "\n";
}

void PrintImportSummary(const ImportResult& result, std::ostream& out, ReportShown shown) {
  const bool ok = result.status == ImportStatus::kOk;
  // A refusal, or a failure before any line was read, has nothing to count: its message says all.
  if (result.status == ImportStatus::kDatabaseExists ||
      (!ok && result.counts.lines == 0 && result.report.total() == 0))
    return;
  // Without the file, the lines would be nowhere else.
  const bool lost = ok && result.report_path.empty() && result.report.total() > 0;
  PrintImportReport(result, out,
                    shown == ReportShown::kEveryLine || (lost && shown != ReportShown::kCounts));
  if (!ok) return;
  if (!result.report_error.empty()) {
    out << "the report file was not written: " << result.report_error << "\n";
  } else if (!result.report_path.empty() && shown != ReportShown::kCounts) {
    out << "the full report is in " << result.report_path << "\n";
  }
}

}  // namespace zt::gedcom
