// The family database: the five record-manager files with their record buffers, position
// blocks, key buffers and data lengths; opening (with the offer to create an empty database),
// closing, stopping the record manager, and the lookups of a person and a marriage by code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/original_spelling.h"
#include "database/record_layouts.h"
#include "platform/dos.h"
#include "platform/record_manager/status.h"

namespace zt {
class WordTable;
}
namespace zt::platform {
class Clock;
class Keyboard;
class RecordEngine;
class Screen;
}  // namespace zt::platform

namespace zt::database {

// What the module keeps of one open file for the whole run.
struct DatabaseFile {
  explicit DatabaseFile(std::int16_t record_length) : length(record_length) {}
  std::string position =
      std::string(platform::kPositionBlockSize, ' ');  // the record manager's block, blank at start
  std::string key;                                     // the key buffer
  std::int16_t length;                                 // data length, rewritten by every read
};

class Database {
 public:
  // What the database reaches outside its memory: the files and the record manager, and the
  // screen, keyboard and clock of its messages and its offer to create the files.
  struct Services {
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    platform::Clock& clock;
    platform::Dos& dos;
    platform::RecordEngine& records;
  };

  Database(Services services, WordTable& words);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the five files and the audit file, and the store of original spellings where the
  // set has one (read only; none is no fault). A missing person file offers to create the
  // database; declining it, or a record manager that is not loaded, throws ProgramEnd.
  void OpenDatabase();
  // Creates the five files empty; a file that already exists is kept with its records.
  void CreateDatabase();
  // Closes the five files and the store, and resets the record manager.
  void CloseDatabase();
  // Unloads the record manager: after it no database call succeeds.
  void StopRecordManager();

  // Person by code XCODE into PersonRecord (code and name blanked first).
  void ReadPerson();
  // The person with the highest code: XCODE = that code, 0 when the file is empty.
  void ReadLastPerson();
  // Marriage by code XCODE into MarriageRecord.
  void ReadMarriage();

  // One read transaction over the files for the reads of one request, until EndReads (see
  // ReadTransaction). Nests.
  void BeginReads();
  void EndReads();

  // One call of the interface routine on a file of this module.
  void Call(int operation, DatabaseFile& file, std::span<char> record, int key_number);

  std::int16_t STAT = 0;   // status of the last record-manager call; 0 = success
  std::int32_t XCODE = 0;  // code to look up; after ReadLastPerson the highest person code
  std::string DataPath;    // data directory prefix ("" = current directory); set by start-up
  bool ReadOnly = false;   // set before OpenDatabase: files opened for reading only, no
                           // creation offer (a person or marriage file that cannot be opened
                           // ends the program), no audit file
  // Set before OpenDatabase when a switch of the files was left half-way: the five files are
  // opened from SetPath when the whole set lies there ("" = DataPath), for reading only and
  // with no creation offer, as ReadOnly; the audit file is as asked.
  std::string SetPath;
  bool SwitchLeft = false;
  // The DOS path of file i of kFileLayouts as it is opened.
  std::string FilePath(std::size_t i) const;

  Person PersonRecord;      // file 1
  Marriage MarriageRecord;  // file 3
  Location LocationRecord;  // file 4
  Source SourceRecord;      // file 5
  Mail MailRecord;          // file 6
  DatabaseFile PersonFile{Person::kLength};
  DatabaseFile MarriageFile{Marriage::kLength};
  DatabaseFile LocationFile{Location::kLength};
  DatabaseFile SourceFile{Source::kLength};
  DatabaseFile MailFile{Mail::kLength};
  int NFCB3 = 3;  // the number that names the marriage record buffer in messages
  // The names and places as the GEDCOM file wrote them, opened with the five files from the
  // same set, under the same hold on the data folder.
  OriginalSpelling Spelling;

  // File 9, held open for appending from OpenDatabase until the program closes all files.
  std::unique_ptr<platform::DosFile> AuditFile;

 private:
  struct FileRef {
    DatabaseFile& file;
    std::span<char> record;
    const char* open_failure;
    const char* close_failure;
  };
  FileRef File(std::size_t index);
  // Prints a failure text, the status as numbers are printed, and a line end.
  void Fail(std::string_view text);
  [[noreturn]] void NotLoaded();
  // The create offer for a missing person file: true when the person asked for it.
  bool OfferCreation();
  void OpenAuditFile();

  Services services_;
  WordTable& words_;
};

}  // namespace zt::database
