// Start-up and the main loop.
#include "shell/program.h"

#include "chart/chart_request.h"
#include "chart/database_family.h"
#include "chart/output/printer_output.h"
#include "chart/output/sideways_print.h"
#include "database/database.h"
#include "fileutil/file_utilities.h"
#include "platform/line_input.h"
#include "platform/text.h"
#include "shell/chooser_adapter.h"
#include "shell/printer_documents.h"
#include "toolkit/word_loader.h"

namespace zt {
namespace {

constexpr const char* kClosingPrompt =
    "Press enter to run ZT.EXE or T for another Timeline or S to stop ";

// Leaves start-up from any depth: the throw unwinds to main, which restores the terminal and
// prints the message again there. Trailing blanks are cut for that line.
[[noreturn]] void End(int status, std::string message) {
  throw platform::ProgramEnd{status, TrimRight(message)};
}

}  // namespace

// Members are built in the order they are declared, and the later ones take the earlier: output
// gets the addresses of sideways and documents, and request gets family, chooser and output.
// Reordering them would hand out objects not yet constructed.
struct Program::Charting {
  Charting(platform::Platform& platform, const Options& options, FieldEditor& editor,
           database::Database& database, const WordTable& words, const std::string& DataPath)
      : family(database),
        chooser(platform.screen, platform.clock, options, editor, words, database),
        sideways({platform.screen, platform.keyboard, platform.clock, platform.dos}, options,
                 editor, DataPath),
        documents(platform, database),
        output(
            {platform.screen, platform.keyboard, platform.clock, platform.dos, platform.printers},
            options, editor, &sideways, &documents),
        request({platform.screen, platform.clock, platform.dos}, options, editor, family, chooser,
                output) {}
  chart::DatabaseFamily family;
  ChooserAdapter chooser;         // a typed name through the person search and chooser
  chart::SidewaysPrint sideways;  // answers 2 and 3 of the print question
  RenderedDocuments documents;    // for a printer that takes documents
  chart::OutputStage output;
  chart::ChartRequest request;
};

Program::Program(platform::Platform& platform)
    : platform_(platform),
      painter_(platform.screen),
      toolkit_(platform.dos, platform.screen, platform.keyboard, painter_) {}

// Defined here because Charting and Database are incomplete in the header, and unique_ptr needs
// the whole type to delete it. chart_ is declared last, so it goes before the database and editor
// it was built on.
Program::~Program() = default;

int Program::Run() {
  StartUp();
  return MainLoop();
}

// The order is binding: the word table supplies the prompts of the options check, the options
// supply the data path and destination, and the database needs the data path. The editor and the
// database must both exist before chart_ is built, as their pointers are dereferenced there.
void Program::StartUp() {
  auto& screen = platform_.screen;

  // 1. Cursor shapes: a monochrome display has 14 scan lines to the cell.
  if (screen.Monochrome()) Cursor = CursorShapes{12, 13, 0, 13};

  // 2. Mouse, a clean screen, the painter.
  MousePresent = platform_.mouse.Reset();
  screen.SetColour(7, 0);
  screen.Clear();
  screen.Locate(1, 1);
  screen.SetCursorVisible(false);
  painter_.UseProgramColours(false);
  painter_.PainterInit(0);

  // 3. The word table.
  LoadedWords loaded =
      LoadWordTable(platform_.screen, platform_.keyboard, platform_.clock, platform_.dos);
  Words = std::move(loaded.words);
  MonthNames = std::move(loaded.MonthNames);

  // 4. The options file.
  CheckOptionsFile();
  editor_ = std::make_unique<FieldEditor>(platform_.screen, platform_.keyboard, platform_.mouse,
                                          Settings, Cursor, toolkit_, MousePresent);

  // 5-7. Data folder, destination, default file name.
  SetDataPath();
  SetDestination();
  SetDefaultFileName();

  // 8. The database and the highest person code; never three new files and two old ones.
  OpenDatabase();
  database_->ReadLastPerson();
  // ReadLastPerson leaves the highest code in XCODE, so with 120 as the highest code the next
  // number is 121.
  NextPersonNumber = database_->XCODE + 1;
  chart_ = std::make_unique<Charting>(platform_, Settings, *editor_, *database_, Words, DataPath);

  // 9. Alt-key macros.
  screen.PrintAt(25, 34, Words.Word(43) + std::string(15, ' '));
  toolkit_.Macros.DataPath = DataPath;
  toolkit_.Macros.LoadAltKeys();

  // 10. The colour table, once for the whole run.
  ColourTable = BuildColourTable(Settings);
  painter_.SetPainterColours(ColourTable);
  painter_.UseProgramColours(true);
}

void Program::CheckOptionsFile() {
  auto& screen = platform_.screen;
  FileUtilities files(platform_.dos);
  // A missing file gets one prompt and one wait for Enter, with no second search; the read below
  // decides whether the program can go on.
  if (files.FindFile(kOptionsFile) != 0) {
    screen.PrintAt(24, 1, TrimRight(Words.Word(41)));
    platform::LineInput(screen, platform_.keyboard, " ");
    screen.PrintAt(24, 1, BlankLine);
  }
  if (!ReadOptionsFile(platform_.dos, Words, Settings)) {
    screen.Beep();
    screen.Print(Words.Word(68));
    platform_.clock.Wait(2);
    End(1, Words.Word(68));
  }
  // The colours come from the options just read, so the screen can be cleared to them only now.
  screen.SetColour(Settings.TextColour, Settings.BackColour);
  screen.Clear();
}

void Program::SetDataPath() {
  DataPath = CompleteDataPath(Settings.DataPathSetting);
  if (!DataPath.empty()) platform_.screen.PrintAt(25, 2, TrimRight(Words.Word(42)) + DataPath);
}

void Program::OpenDatabase() {
  database_ = std::make_unique<database::Database>(
      database::Database::Services{platform_.screen, platform_.keyboard, platform_.clock,
                                   platform_.dos, platform_.records},
      Words);
  database_->DataPath = DataPath;
  const std::string error = OpenFamily(platform_.dos, *database_);
  // An empty string means the database is open. Otherwise the reason is shown for a moment and
  // passed to End, since the screen is lost when the terminal is restored.
  if (error.empty()) return;
  auto& screen = platform_.screen;
  const std::string message = "Cannot open the database: " + error + ".";
  screen.LineEnd();
  screen.Beep();
  screen.Print(message);
  platform_.clock.Wait(3);
  End(1, message);
}

void Program::SetDestination() {
  ChartVerb = Words.Word(66);
  std::string& destination = Settings.OutputDestination;
  // An empty setting becomes D when the default output is 2, and P otherwise. A letter already set
  // is left alone.
  if (destination.empty() && Settings.DefaultOutput == 2) destination = "D";
  if (destination.empty()) destination = "P";
  if (destination == "D") ChartVerb = Words.Word(67);
  // Taken after the defaults are filled in, so a default alone doesn't count as a change when
  // MainLoop compares the two on the way out.
  SavedDestination = destination;
}

// Takes the date as month, day and year at offsets 0, 3 and 8. With English month names,
// 05-17-1993 gives month 5, offset 15 in the padded list, "May", and so "17May93.TXT" filled with
// blanks to 21 characters.
void Program::SetDefaultFileName() {
  std::string date = FitWidth(platform_.clock.Date(), 10);
  int month = WholeNumber(date.substr(0, 2));
  std::string months = "***" + FitWidth(MonthNames, 36) + "***";
  // The stars at both ends make months 0 and 13 yield "***" too. Numbers beyond that must not
  // reach substr, which throws once the offset passes the end of the 42 characters.
  std::string name = (month >= 0 && month <= 13)
                         ? months.substr(static_cast<std::size_t>(3 * month), 3)
                         : std::string("***");
  OutputFileName = date.substr(3, 2) + name + date.substr(8, 2) + ".TXT  " + std::string(8, ' ');
}

void Program::ShowDestination() {
  auto& screen = platform_.screen;
  const std::string& d = Settings.OutputDestination;
  screen.SetColour(Settings.HighlightColour, Settings.BackColour);
  screen.PrintAt(22, 53, Words.Word(2));
  screen.PrintAt(23, 50, std::string(30, ' '));
  // Zero stands for a letter that is none of the four; the field blanked above then stays blank.
  int word = d == "P" ? 4 : d == "D" ? 5 : d == "A" ? 6 : d == "B" ? 7 : 0;
  if (word) screen.PrintAt(23, 55, Words.Word(word));
  screen.PrintAt(24, 51, Words.Word(3));
  // Set again at each display, because F9 may have changed the destination and the next chart
  // request takes its verb from here.
  ChartVerb = Words.Word(d == "D" ? 67 : 66);
}

// Changes one byte of the options file in place and leaves the rest as it is. kDestinationByte
// counts from 1 and file offsets from 0, hence the subtraction. A failure is only reported on the
// screen, so it never holds up leaving the program.
void Program::WriteDestinationByte(char letter) {
  int error = 0;
  auto file = platform_.dos.Open(kOptionsFile, platform::OpenMode::kRandom, error);
  if (file) {
    error = file->Write(kDestinationByte - 1, std::string(1, letter));
    // A file the user may only read (its handle only reads) loses nothing when it holds the
    // letter already.
    std::string held;
    if (error == platform::dos_error::kBadFileMode &&
        file->Read(kDestinationByte - 1, 1, held) == 0 && held[0] == letter) {
      error = 0;
    }
    // A write the host refuses only at the close is as lost as one refused at once.
    const int closed = file->Close();
    // The first error is kept; the close result counts only when the write went well or was
    // excused above.
    if (error == 0) error = closed;
  }
  if (error == platform::dos_error::kBadFileMode) {
    platform_.screen.Print("The output destination could not be saved: " +
                           std::string(kOptionsFile) + " may only be read");
    platform_.screen.LineEnd();
  } else if (!file || error != 0) {
    platform_.screen.Print("The output destination could not be saved - DOS error" +
                           FormatNumber(error));
    platform_.screen.LineEnd();
  }
}

// The request works on a copy of the shell's state. Only the file name is taken back, so other
// changes it makes to the copy end with this call.
void Program::RunChartRequest() {
  chart::ChartShellState state;
  state.OutputDestination = Settings.OutputDestination;
  state.OutputFileName = OutputFileName;
  state.ChartVerb = ChartVerb;
  state.NextPersonNumber = NextPersonNumber;
  chart_->request.Run(state);
  OutputFileName = state.OutputFileName;  // the next file request offers it again
}

int Program::MainLoop() {
  auto& screen = platform_.screen;
  for (;;) {
    // 1. One chart request.
    RunChartRequest();

    // 2-3. The closing prompt and the destination.
    screen.Clear();
    screen.LineEnd();
    screen.Print(kClosingPrompt);
    std::string& d = Settings.OutputDestination;
    // F9 steps the destination P, D, A, B and back to P, and any other value also becomes P. Each
    // step redraws the display and asks again; any other way out of the field ends the loop. d
    // refers to the setting itself, so the next chart uses the choice.
    for (;;) {
      ShowDestination();
      editor_->Edit(2, 77, " ");
      if (editor_->EditResult != edit_result::kF9) break;
      d = d == "P" ? "D" : d == "D" ? "A" : d == "A" ? "B" : "P";
    }
    std::string answer = Upper(editor_->EditText);
    // Only T charts again and only S stops; every other answer, an empty one included, goes on to
    // the hand-back.
    if (answer == "T") continue;

    // Leaving: the database and every file are closed.
    chart_->request.CloseOutput();
    database_->CloseDatabase();
    database_->AuditFile.reset();
    screen.LineEnd();
    if (answer == "S") {
      database_->StopRecordManager();
      for (int row = 22; row <= 24; ++row) screen.PrintAt(row, 1, BlankLine);
      // Stopping writes a blank whatever the destination is, while the hand-back below writes the
      // chosen letter, and only if it differs from the one at start-up.
      WriteDestinationByte(' ');
      screen.Locate(5, 1);
      return 0;
    }
    screen.LineEnd();
    screen.Print(Words.Word(52));
    if (d != SavedDestination) WriteDestinationByte(d.empty() ? ' ' : d[0]);
    // Shows what has been printed so far before the chain takes the terminal away. The lines after
    // HandBack run only if it returns, with the reason in why.
    screen.Present();
    std::string why = platform_.chain.HandBack();
    screen.LineEnd();
    screen.Print(why);
    screen.LineEnd();
    return 0;
  }
}

}  // namespace zt
