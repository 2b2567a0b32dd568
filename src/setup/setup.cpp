// The setup command: a ready working folder from the data compiled into the program, and
// listing or changing one option of a folder's options file.

#include "setup/setup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "database/file_switch.h"
#include "events_txt.inc"
#include "fileutil/embedded_data.h"
#include "gedcom/import.h"
#include "gedcom/progress.h"
#include "language_txt.inc"
#include "platform/cp437.h"
#include "platform/held_interrupts.h"
#include "platform/host_files.h"
#include "platform/text.h"
#include "platform/version.h"
#include "sideways_glyphs_txt.inc"
#include "toolkit/option_table.h"

namespace zt::setup {
namespace fs = std::filesystem;

namespace {

// Goes to the output stream with status 0 for --help, and to the error stream with status 2 when
// the command line is wrong. Failures of the work itself return 1 and print only their own
// message.
constexpr std::string_view kUsage =
    "usage: zt-setup [--force] DIR          make a working folder: LANGUAGE.ZTG, ZTOPTION.DT5,\n"
    "                                       ZTEVENTS.TXT and its spare copy ZTEVENTS.ZTP,\n"
    "                                       SIDEWAYS.DTA (the letters of sideways printing)\n"
    "       zt-setup --options [DIR]        list the options of DIR/ZTOPTION.DT5\n"
    "       zt-setup --set NAME=VALUE [DIR] change one option, keeping the file's layout\n"
    "       zt-setup [--force] [--replace] [--quiet | --verbose] DIR\n"
    "                --import FILE.ged      make the folder if need be (files that are there\n"
    "                                       are kept) and build its database from a GEDCOM\n"
    "                                       file; --replace replaces a database already there;\n"
    "                                       the report is written whole to DIR/ZTIMPORT.TXT\n"
    "                                       and its counts shown, --quiet shows the counts\n"
    "                                       only, --verbose every line of the report too\n"
    "       zt-setup --recover [DIR]        finish or undo a switch of the database files\n"
    "                                       that an interrupted import left in the data\n"
    "                                       folder DIR, or set a damaged journal aside\n"
    "       zt-setup --help (or -h) | --version\n"
    "DIR defaults to the current directory for --options, --set, --import and --recover.\n"
    "Existing files are never replaced without --force.\n";

// Read in binary so that CR LF stays two bytes and the size can be compared with
// kOptionsImageSize. An empty file gives an empty string, not nullopt: inserting nothing marks
// only the string stream as failed, and that is not tested.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// The 5-byte label that starts every line: the record number in its own view, the longer
// views marked with a letter so that a reader can tell the three numberings apart.
std::string LineLabel(const OptionLine& line) {
  // Room for the five characters and the closing zero. Record 7 becomes 00007, M0007 or L0007,
  // depending on the view.
  char label[8];
  switch (line.view) {
    case OptionView::kShort:
      std::snprintf(label, sizeof label, "%05d", line.record);
      break;
    case OptionView::kMedium:
      std::snprintf(label, sizeof label, "M%04d", line.record);
      break;
    case OptionView::kLong:
      std::snprintf(label, sizeof label, "L%04d", line.record);
      break;
  }
  return label;
}

// What ParseCommand hands to RunSetup. A missing dir means the current directory, except for
// kMake, which ParseCommand lets through only with a folder named. The argument has two meanings,
// told apart by the mode.
struct Command {
  enum class Mode { kNone, kHelp, kVersion, kMake, kList, kSet, kImport, kRecover };
  Mode mode = Mode::kNone;
  bool force = false;
  bool replace = false;
  bool quiet = false;    // no progress line, and only the report's counts
  bool verbose = false;  // every line of the report too
  std::string argument;  // NAME=VALUE or the GEDCOM file
  std::optional<std::string> dir;
};

// Parses the command line; nothing (after a message) when it is wrong.
std::optional<Command> ParseCommand(const std::vector<std::string>& args, std::ostream& err) {
  Command command;
  // The modes exclude one another, but naming the same one again is accepted. On false the message
  // is already printed, so the caller just returns nullopt.
  auto set_mode = [&](Command::Mode mode) {
    if (command.mode != Command::Mode::kNone && command.mode != mode) {
      err << "zt-setup: choose one of --options, --set, --import and --recover\n";
      return false;
    }
    command.mode = mode;
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help and version skip set_mode and return at once: they win over a mode named before them,
    // and neither the words after them nor the checks below the loop are reached. A wrong word
    // before them still fails first.
    if (arg == "--help" || arg == "-h") {
      command.mode = Command::Mode::kHelp;
      return command;
    }
    if (arg == "--version") {
      command.mode = Command::Mode::kVersion;
      return command;
    }
    if (arg == "--force") {
      command.force = true;
    } else if (arg == "--replace") {
      command.replace = true;
    } else if (arg == "--quiet") {
      command.quiet = true;
    } else if (arg == "--verbose") {
      command.verbose = true;
    } else if (arg == "--options" || arg == "--recover") {
      if (!set_mode(arg == "--options" ? Command::Mode::kList : Command::Mode::kRecover)) {
        return std::nullopt;
      }
    } else if (arg == "--set" || arg == "--import") {
      if (!set_mode(arg == "--set" ? Command::Mode::kSet : Command::Mode::kImport)) {
        return std::nullopt;
      }
      // The next word is taken as the value whatever it looks like, even with a leading dash.
      // Stepping i past it keeps the loop from reading it again as an option or as the folder.
      if (i + 1 >= args.size()) {
        err << "zt-setup: " << arg << " needs a value\n";
        return std::nullopt;
      }
      command.argument = args[++i];
    } else if (arg.starts_with("-") && arg != "-") {
      err << "zt-setup: unknown option " << arg << "\n";
      return std::nullopt;
    } else if (command.dir) {
      err << "zt-setup: only one folder may be given\n";
      return std::nullopt;
    } else {
      command.dir = arg;
    }
  }
  // No mode word means making a folder, the one mode that does not fall back on the current
  // directory: a bare zt-setup must not write files into wherever it was started.
  if (command.mode == Command::Mode::kNone) {
    if (!command.dir) {
      err << "zt-setup: name the folder to set up\n";
      return std::nullopt;
    }
    command.mode = Command::Mode::kMake;
  }
  // These checks wait until all words are read, so that the order is free: "--force DIR --import
  // FILE" passes although --import comes after --force.
  if (command.force && command.mode != Command::Mode::kMake &&
      command.mode != Command::Mode::kImport) {
    err << "zt-setup: --force only applies to making a folder\n";
    return std::nullopt;
  }
  if (command.replace && command.mode != Command::Mode::kImport) {
    err << "zt-setup: --replace only applies to --import\n";
    return std::nullopt;
  }
  if ((command.quiet || command.verbose) && command.mode != Command::Mode::kImport) {
    err << "zt-setup: " << (command.quiet ? "--quiet" : "--verbose")
        << " only applies to --import\n";
    return std::nullopt;
  }
  if (command.quiet && command.verbose) {
    err << "zt-setup: choose one of --quiet and --verbose\n";
    return std::nullopt;
  }
  return command;
}

// Given to both CheckLeftSwitch and the lock in Recover, so that making, importing and recovering
// have the same patience with another program that holds the folder.
constexpr int kFolderWaitMs = 5000;

// Finishes or undoes a switch that an interrupted import left in dir and says which; false,
// after the reason, when the folder is held or the switch cannot be put in order.
bool TellRecovery(const fs::path& dir, std::ostream& out, std::ostream& err) {
  std::string error;
  // Whatever is not none, finished or undone falls to the default and stops the caller. That
  // includes a damaged journal: it is set aside only by Recover, when the user asks for it.
  switch (database::CheckLeftSwitch(dir.string(), kFolderWaitMs, error)) {
    case database::SwitchCheck::kNone:
      return true;
    case database::SwitchCheck::kFinished:
      out << "finished moving the database files that an interrupted import left half-way\n";
      return true;
    case database::SwitchCheck::kUndone:
      out << "put back the database files that an interrupted import had begun to replace\n";
      return true;
    default:
      err << "zt-setup: " << error << "\n";
      return false;
  }
}

// The way out of a switch left half-way: finished, undone, or its damaged journal set aside.
int Recover(const fs::path& dir, std::ostream& out, std::ostream& err) {
  // Else the lock, which cannot be taken on it, would blame another program.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "zt-setup: " << dir.string() << " is not a folder\n";
    return 1;
  }
  // The lock object lives to the end of the function, so the recovery and the setting aside of a
  // damaged journal both run under it. It is exclusive because both change files that other
  // programs use.
  const database::DataFolderLock lock(dir.string(), kFolderWaitMs, database::LockMode::kExclusive);
  if (!lock.held()) {
    err << "zt-setup: another program holds the folder " << dir.string() << "; try again\n";
    return 1;
  }
  std::string error;
  switch (database::RecoverLeftSwitch(dir.string(), error)) {
    case database::SwitchCheck::kNone:
      out << "no switch of the database files was left in " << dir.string() << "\n";
      return 0;
    case database::SwitchCheck::kFinished:
      out << "finished moving the database files that an interrupted import left half-way\n";
      return 0;
    case database::SwitchCheck::kUndone:
      out << "put back the database files that an interrupted import had begun to replace\n";
      return 0;
    // When the journal cannot be set aside, break leaves the switch for the common failure exit
    // below, which prints the error that SetDamagedJournalAside was given to fill.
    case database::SwitchCheck::kDamaged: {
      std::string moved_to;
      if (!database::SetDamagedJournalAside(dir.string(), moved_to, error)) break;
      out << "set the damaged switch journal aside as " << moved_to << "; the database files in "
          << dir.string() << " are used as they are\n";
      return 0;
    }
    default:
      break;
  }
  err << "zt-setup: " << error << "\n";
  return 1;
}

// Writes the working files into dir. A file already there is refused (nothing is written),
// replaced with force, or left as it is with keep_existing.
int MakeFolder(const fs::path& dir, bool force, bool keep_existing, std::ostream& out,
               std::ostream& err) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    err << "zt-setup: " << dir.string() << " is not a folder\n";
    return 1;
  }
  // A folder that is already there is no error for create_directories, so ec is set only when the
  // folder really cannot be made.
  fs::create_directories(dir, ec);
  if (ec) {
    err << "zt-setup: cannot make the folder " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  // A switch of the database files left half-way by a killed import is put in order first.
  if (!TellRecovery(dir, out, err)) return 1;
  // All contents are built before the first file is written, so an exception from
  // DefaultOptionsImage or LetterFileBytes leaves no half-filled set. The events are built once
  // and used twice, which makes the spare copy identical to the original.
  const std::string events = EventsFileBytes();
  const std::vector<std::pair<std::string_view, std::string>> files = {
      {kLanguageFile, LanguageFileBytes()},
      {kOptionsFile, DefaultOptionsImage()},
      {kEventsFile, events},
      {kEventsCopyFile, events},
      {kLetterFile, LetterFileBytes()},
  };
  // The first pass only looks: it collects the names that stand in the way and marks in write,
  // index for index with files, what is to be written. Writing starts only if nothing stands in
  // the way, so a refusal leaves the existing files untouched.
  std::string present;
  std::vector<bool> write(files.size(), true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path path = DosPath(dir, files[i].first);
    // The status of the link itself is asked, so a symbolic link whose target is missing counts as
    // present too and is not silently written over.
    if (fs::exists(fs::symlink_status(path, ec))) {
      // Take an options file already there: an import keeps it, a plain make lists it as an
      // obstacle, and with --force neither branch applies and it is replaced. A folder that bears
      // the file's name is an obstacle in every case, --force included.
      if (keep_existing && !force && !fs::is_directory(path, ec)) {
        write[i] = false;
      } else if (!force || fs::is_directory(path, ec)) {
        present += present.empty() ? "" : ", ";
        present += path.filename().string();
      }
    }
  }
  if (!present.empty()) {
    // With force, only folders can be on the list, and --force does not replace those, so the hint
    // is left out.
    err << "zt-setup: " << dir.string() << " already holds " << present << "; nothing was written"
        << (force ? "" : " (--force replaces the files)") << "\n";
    return 1;
  }
  std::string wrote;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!write[i]) continue;
    const fs::path path = DosPath(dir, files[i].first);
    std::string error;
    if (!platform::ReplaceFile(path.string(), files[i].second, error)) {
      err << "zt-setup: " << error << "\n";
      return 1;
    }
    if (keep_existing) {
      wrote += (wrote.empty() ? "" : ", ") + path.filename().string();
    } else {
      out << "wrote " << path.string() << "\n";
    }
  }
  // Before an import, one line: what the import says is what matters there.
  if (!wrote.empty()) out << "wrote " << wrote << " into " << dir.string() << "\n";
  // With keep_existing the caller is ImportIntoFolder, which prints its own ready line once the
  // database is built; saying it here would be too early.
  if (!keep_existing) {
    out << "The folder is ready. Set the data directory with zt-setup --set "
           "DataPathSetting=DIR,\nor leave it blank to keep the database in this folder.\n";
  }
  return 0;
}

// Makes the folder where needed and imports the GEDCOM file into its database.
int ImportIntoFolder(const Command& command, const fs::path& dir, std::ostream& out,
                     std::ostream& err, bool err_is_terminal) {
  // With keep_existing set, importing again into a working folder needs no --force and leaves the
  // user's options alone. MakeFolder also puts a switch left half-way in order, so the import
  // starts only after that has succeeded.
  if (int status = MakeFolder(dir, command.force, true, out, err); status != 0) return status;
  gedcom::ImportRequest request;
  request.gedcom_path = command.argument;
  request.data_dir = dir.string();
  request.replace = command.replace;
  request.write_report_file = true;
  request.report_cap = gedcom::kProgramReportCap;
  // Made even when no progress is shown, so that Clear can be called in either case. The callback
  // holds a reference to it, so it must outlive the import. A redirected error stream gets no
  // progress lines.
  gedcom::ProgressLine progress(err);
  if (err_is_terminal && !command.quiet) {
    request.progress = [&progress](const gedcom::ImportProgress& p) { progress.Show(p); };
  }
  gedcom::ImportResult result;
  {
    // The block limits the holding of interrupts to the import itself. Meanwhile the import asks
    // Arrived whether to stop, so that Ctrl+C can end it in order with kCancelled.
    const platform::HeldInterrupts held;
    request.cancelled = platform::HeldInterrupts::Arrived;
    result = gedcom::ImportGedcom(request);
  }
  // Cleared first, so that the summary does not run into what is left of the progress line.
  progress.Clear();
  // Printed before the status is looked at, so that failed and cancelled imports show their
  // summary too. ParseCommand has refused --quiet together with --verbose, so the order of the two
  // tests does not matter.
  gedcom::PrintImportSummary(result, err,
                             command.quiet     ? gedcom::ReportShown::kCounts
                             : command.verbose ? gedcom::ReportShown::kEveryLine
                                               : gedcom::ReportShown::kSummary);
  if (result.status != gedcom::ImportStatus::kOk) {
    if (result.status == gedcom::ImportStatus::kCancelled) {
      err << "zt-setup: " << result.message << "\n";
      // 128 plus 2, the number of SIGINT.
      return 130;  // as a shell reports an end by Ctrl+C
    }
    err << "zt-setup: " << result.message
        << (result.status == gedcom::ImportStatus::kDatabaseExists ? " (--replace replaces it)"
                                                                   : "")
        << "\n";
    return 1;
  }
  out << "The folder is ready: start zt-timeline in " << dir.string() << "\n";
  return 0;
}

// Reads the options file of a folder, refusing one of the wrong size.
std::optional<std::string> ReadOptionsFile(const fs::path& path, std::ostream& err) {
  std::optional<std::string> image = ReadWholeFile(path);
  if (!image) {
    err << "zt-setup: cannot read " << path.string() << " (zt-setup DIR makes one)\n";
    return std::nullopt;
  }
  // Both --options and --set come through here, so a file of another size is neither listed as
  // options nor written back changed.
  if (image->size() != kOptionsImageSize) {
    err << "zt-setup: " << path.string() << " is " << image->size() << " bytes long, not "
        << kOptionsImageSize << "; it is not an options file\n";
    return std::nullopt;
  }
  return image;
}

// A left-aligned column of the option listing: the text, then blanks to the width and at
// least one, so that a value as long as its column (a data folder's path) stays apart from
// the meaning. Counted in CP437 characters, one byte each, before the line becomes UTF-8.
std::string ListColumn(std::string text, std::size_t width) {
  // With width 14, a text of 5 characters is filled to 14, one of 14 grows to 15 and one of 20 to
  // 21. Longer texts are never cut; they only push the next column to the right.
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

int ListOptions(const fs::path& dir, std::ostream& out, std::ostream& err) {
  const fs::path path = DosPath(dir, kOptionsFile);
  std::optional<std::string> image = ReadOptionsFile(path, err);
  if (!image) return 1;
  out << ListColumn("name", 22) << ListColumn("view", 7) << std::right << std::setw(6) << "record"
      << "  " << ListColumn("value", 14) << "meaning\n";
  for (const OptionInfo& option : OptionTable()) {
    std::string value = ReadOptionValue(*image, option).value_or("");
    // The quotes make an empty text and blanks at its ends visible. They count towards the column:
    // a text of 12 characters takes 14 with them, and so 15 in the listing.
    if (option.kind != OptionKind::kNumber) value = "\"" + value + "\"";
    out << ListColumn(std::string(option.name), 22)
        << ListColumn(std::string(ViewName(option.view)), 7) << std::right << std::setw(6)
        << option.record << "  " << Cp437ToUtf8(ListColumn(value, 14)) << option.description
        << "\n";
  }
  return 0;
}

// Returns 2 only when the "=" is missing, which makes RunSetup add the usage text; other failures
// return 1. The changes are made to the image in memory, and the file is replaced as the last
// step, so each earlier refusal can say that nothing was changed.
int SetOption(const fs::path& dir, std::string_view assignment, std::ostream& out,
              std::ostream& err) {
  // Split at the first "=", so the value may contain more of them: "A=B=C" sets A to "B=C", and
  // "A=" gives an empty value.
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    err << "zt-setup: --set takes NAME=VALUE\n";
    return 2;
  }
  const std::string_view name = assignment.substr(0, equals);
  const OptionInfo* option = FindOption(name);
  if (option == nullptr) {
    err << "zt-setup: there is no option named " << name
        << " (zt-setup --options lists them); nothing was changed\n";
    return 1;
  }
  // Converted before it is written because the file holds CP437, one byte for each character; in
  // UTF-8 an accented letter would take more than one place of the option's width.
  std::optional<std::string> value = Utf8ToCp437(assignment.substr(equals + 1));
  if (!value) {
    err << "zt-setup: the value of " << option->name
        << " has characters the code page cannot show; nothing was changed\n";
    return 1;
  }
  const fs::path path = DosPath(dir, kOptionsFile);
  std::optional<std::string> image = ReadOptionsFile(path, err);
  if (!image) return 1;
  OptionWriteStatus status = WriteOptionValue(*image, *option, *value);
  if (status != OptionWriteStatus::kOk) {
    err << "zt-setup: " << option->name << ": " << OptionWriteMessage(status);
    if (status == OptionWriteStatus::kTooLong)
      err << " (at most " << option->width << " characters)";
    err << "; nothing was changed\n";
    return 1;
  }
  std::string error;
  if (!platform::ReplaceFile(path.string(), *image, error)) {
    err << "zt-setup: " << error << "\n";
    return 1;
  }
  // Read back from the image, so that the user sees the value as the file now holds it, not as it
  // was typed.
  out << option->name << " = " << Cp437ToUtf8(ReadOptionValue(*image, *option).value_or(""))
      << "\n";
  return 0;
}

}  // namespace

// Line ends may come as LF or CR LF and leave as CR LF, with no CR doubled. A last line without an
// end gets one: "a\nb" becomes "a\r\nb\r\n". Empty text stays empty, and a final line end adds no
// blank line.
std::string WithCrLf(std::string_view text) {
  std::string out;
  // One extra byte for every 16 is only a guess at the number of line ends; the string grows if
  // there are more.
  out.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out.append("\r\n");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string LanguageFileBytes() {
  return WithCrLf(EmbeddedText(kLanguageSource));
}

std::string EventsFileBytes() {
  return WithCrLf(EmbeddedText(kEventsSource));
}

// Reads headers "glyph G code C", each followed by 11 rows of 8 dots, in any order of G. On
// failure error names the line, bytes may be partly filled and codes is left alone; on success
// each glyph has been drawn exactly once.
bool LetterFileFromDrawings(std::string_view drawings, std::string& bytes, std::string& error,
                            std::vector<int>* codes) {
  // The result is 148 * 11 = 1628 bytes, one byte for each row. The error texts below repeat the
  // limits 0-147 and 8 as words, so they must change along with these numbers.
  constexpr int kGlyphs = 148, kRows = 11, kDots = 8;
  bytes.assign(static_cast<std::size_t>(kGlyphs * kRows), '\0');
  // -1 stands for a glyph not drawn yet. It serves both the test for a second drawing and the
  // final search for gaps.
  std::vector<int> code_of(kGlyphs, -1);
  // A row equal to kRows means that no glyph is open. Starting there lets the first header pass
  // the test for missing rows, and makes dots before any header an error.
  int glyph = -1, row = kRows, line_number = 0;
  std::size_t start = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  while (start < drawings.size()) {
    std::size_t end = drawings.find('\n', start);
    if (end == std::string_view::npos) end = drawings.size();
    std::string_view line = drawings.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skipped lines have already been counted, so the line numbers in errors match the source.
    // They may also stand between the rows of a glyph.
    if (line.empty() || line[0] == ';') continue;
    if (line.starts_with("glyph ")) {
      // Tested before the header is read, while glyph still holds the number of the unfinished
      // one.
      if (row != kRows) return fail("glyph " + std::to_string(glyph) + " has too few rows");
      std::istringstream header{std::string(line)};
      std::string word1, word2;
      int code = -1;
      if (!(header >> word1 >> glyph >> word2 >> code) || word2 != "code" || glyph < 0 ||
          glyph >= kGlyphs || code < 0 || code > 255) {
        return fail("expected \"glyph G code C\" with G 0-147 and C 0-255");
      }
      if (code_of[static_cast<std::size_t>(glyph)] >= 0) return fail("glyph drawn twice");
      code_of[static_cast<std::size_t>(glyph)] = code;
      row = 0;
      continue;
    }
    if (glyph < 0 || row >= kRows) return fail("a row of dots outside a glyph");
    if (line.size() != kDots || line.find_first_not_of("#.") != std::string_view::npos) {
      return fail("a row is 8 of '#' and '.'");
    }
    // Row 0 is the top of the letter as read: byte 11; the left dot is bit 7.
    char& byte = bytes[static_cast<std::size_t>(glyph * kRows + (kRows - 1 - row))];
    // The bytes of a glyph run from the bottom row up: for glyph 2, row 0 goes to index 2 * 11 +
    // 10 = 32 and row 10 to index 22. A row "#......#" sets 0x80 and 0x01, which gives 0x81.
    for (int k = 0; k < kDots; ++k) {
      if (line[static_cast<std::size_t>(k)] == '#') byte = static_cast<char>(byte | (0x80 >> k));
    }
    ++row;
  }
  // No header follows the last glyph to notice missing rows, so they are tested here. Source
  // without any glyph passes this test and fails in the loop below, at glyph 0.
  if (row != kRows) return fail("the last glyph has too few rows");
  for (int g = 0; g < kGlyphs; ++g) {
    if (code_of[static_cast<std::size_t>(g)] < 0) {
      return fail("glyph " + std::to_string(g) + " is not drawn");
    }
  }
  if (codes) *codes = code_of;
  return true;
}

// The drawings are compiled in, so an error in them is a fault of the program's own data and is
// thrown, not reported as a user's mistake. MakeFolder calls this on each run, even if the letter
// file is then kept.
std::string LetterFileBytes() {
  std::string bytes, error;
  if (!LetterFileFromDrawings(EmbeddedText(kSidewaysGlyphsSource), bytes, error)) {
    throw std::logic_error("data/sideways_glyphs.txt: " + error);
  }
  return bytes;
}

// Works in two passes: first every line with its label and an empty field, then the defaults over
// them. They go through WriteOptionValue, as --set does, so a default must meet the same rules as
// a value from the user.
std::string DefaultOptionsImage() {
  std::string image;
  image.reserve(kOptionsImageSize);
  for (const OptionLine& line : OptionFileLines()) {
    const auto length = static_cast<std::size_t>(RecordLength(line.view));
    std::string text = LineLabel(line) + " ";
    // Settings this program does not read keep the line's shape: 0 for a number, blanks for
    // a text.
    text += line.view == OptionView::kShort ? "  0" : std::string(FieldWidth(line.view), ' ');
    // The record length includes CR LF, hence the 2 less. For record 7 of the short view the text
    // is "00007   0" before blanks fill it up; resize would also cut a text that is too long.
    text.resize(length - 2, ' ');
    text += "\r\n";
    image += text;
  }
  for (const OptionInfo& option : OptionTable()) {
    if (WriteOptionValue(image, option, option.default_value) != OptionWriteStatus::kOk) {
      throw std::logic_error("default of " + std::string(option.name) + " does not fit");
    }
  }
  // ReadOptionsFile demands the same size, so a layout that has drifted fails here and not later,
  // when the user lists or sets an option.
  if (image.size() != kOptionsImageSize) throw std::logic_error("options layout is not 1980");
  return image;
}

// Gives the path under the name that the folder really has for the file, so that an existing one
// is read or replaced and no second one appears beside it. If none is found, the given name is
// used, ready for creating the file. The lookup's error code is dropped; a real problem shows when
// the path is used.
fs::path DosPath(const fs::path& dir, std::string_view dos_name) {
  int error = 0;
  const std::string entry = platform::FindEntryBlind(dir.string(), dos_name, error);
  return dir / (entry.empty() ? std::string(dos_name) : entry);
}

// Returns the exit status: 0 for success, 1 for work that failed, 2 for a wrong command line and
// 130 for a cancelled import.
int RunSetup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool err_is_terminal) {
  std::optional<Command> command = ParseCommand(args, err);
  if (!command) {
    err << kUsage;
    return 2;
  }
  const fs::path dir = command->dir.value_or(".");
  switch (command->mode) {
    case Command::Mode::kHelp:
      out << kUsage;
      return 0;
    case Command::Mode::kVersion:
      out << platform::VersionLine("zt-setup") << "\n";
      return 0;
    case Command::Mode::kMake:
      return MakeFolder(dir, command->force, false, out, err);
    case Command::Mode::kList:
      return ListOptions(dir, out, err);
    case Command::Mode::kSet: {
      int status = SetOption(dir, command->argument, out, err);
      if (status == 2) err << kUsage;
      return status;
    }
    case Command::Mode::kImport:
      return ImportIntoFolder(*command, dir, out, err, err_is_terminal);
    case Command::Mode::kRecover:
      return Recover(dir, out, err);
    // ParseCommand never returns kNone, as it turns it into kMake or refuses the command line. The
    // case is listed so that the switch names every mode without a default.
    case Command::Mode::kNone:
      break;
  }
  err << kUsage;
  return 2;
}

}  // namespace zt::setup
