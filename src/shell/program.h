// The program as a whole: start-up in its fixed order, then the main loop of one chart per
// pass with the closing prompt, and the way out (stop, or hand back to the main program).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fileutil/word_table.h"
#include "platform/platform.h"
#include "toolkit/alt_keys.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"
#include "toolkit/painter.h"
#include "toolkit/working_folder.h"

namespace zt {

namespace database {
class Database;
}

class Program {
 public:
  explicit Program(platform::Platform& platform);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up, then the main loop until the person stops or hands back. Returns the exit
  // status; throws platform::ProgramEnd where start-up must end the program.
  int Run();

  void StartUp();
  int MainLoop();

  database::Database& Db() { return *database_; }

  // Program-wide state of the shell; public so that tests can look at it.
  CursorShapes Cursor;                // cursor scan lines, set in step 1
  bool MousePresent = false;          // from the mouse driver reset
  WordTable Words;                    // the word table, loaded in step 3
  std::string MonthNames;             // word 51, moved out of the table
  Options Settings;                   // the options file, step 4
  std::string DataPath;               // the data folder prefix, "" = current folder
  std::string SavedDestination;       // OutputDestination as it was at start-up
  std::string ChartVerb;              // word 66, or 67 for the screen
  std::string OutputFileName;         // 21 characters; the last file name entered
  std::int32_t NextPersonNumber = 1;  // highest person code + 1
  ColourSlots ColourTable{};          // the painter's colour slots
  const std::string BlankLine = std::string(platform::kBlankLine);

 private:
  void CheckOptionsFile();
  void SetDataPath();
  // Opens the database from the one whole set of its files, or ends the program when none can
  // be read now (an import switching them, a switch left half-way, a damaged journal).
  void OpenDatabase();
  void SetDestination();
  void SetDefaultFileName();
  void ShowDestination();
  void WriteDestinationByte(char letter);
  void RunChartRequest();

  platform::Platform& platform_;
  Painter painter_;
  FieldToolkit toolkit_;  // Alt-key macros and the character chart, reached from every field
  std::unique_ptr<FieldEditor> editor_;
  std::unique_ptr<database::Database> database_;
  struct Charting;  // the chart request and what it is built on
  std::unique_ptr<Charting> chart_;
};

}  // namespace zt
